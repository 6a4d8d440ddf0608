import { useState } from "react";
import { loadProjectPlans, PROJECT_PLAN_CHANGED_EVENT } from "@/features/project-plan";
import { PROJECT_DOCUMENT_CHANGED_EVENT } from "@/features/project-documents";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit";
import {
  emitProjectAnalysisChanged,
  loadProjectAnalysisOfProject,
  MissingPublishedAnalysisError,
} from "../api/analysisStore";

export interface AnalysisResetButtonProps {
  projectId: string;
  /** The analysis the page shows, or the one whose document is missing. */
  analysis: { id: string; revision: number } | null;
  missingDocument: boolean;
  disabled: boolean;
  onError(text: string | null): void;
}

/** The analysis the project has now, whether or not its document loads. */
async function currentAnalysis(projectId: string, missingDocument: boolean) {
  try {
    const record = await loadProjectAnalysisOfProject(projectId);
    return { analysis: record && { id: record.id, revision: record.revision }, missing: false };
  } catch (failure) {
    if (!(failure instanceof MissingPublishedAnalysisError) || !missingDocument) throw failure;
    return { analysis: { id: failure.analysisId, revision: failure.analysisRevision }, missing: true };
  }
}

/** Deletes the analysis (and the plan made from it) so that the project starts again from its resources. */
export function AnalysisResetButton(props: AnalysisResetButtonProps) {
  const t = useTranslate();
  const [busy, setBusy] = useState(false);

  const reset = async () => {
    setBusy(true);
    props.onError(null);
    try {
      const now = await currentAnalysis(props.projectId, props.missingDocument);
      if (props.missingDocument && !now.missing) throw new Error(t("projectAnalysis.resetNoLongerMissing"));
      const seen = props.analysis;
      if (now.analysis?.id !== seen?.id || now.analysis?.revision !== seen?.revision)
        throw new Error(t("projectAnalysis.resetChanged"));
      const { plan } = await loadProjectPlans(props.projectId);
      const body = [
        t("projectAnalysis.resetBody"),
        plan ? t("projectAnalysis.resetBodyPlan") : "",
        t("projectAnalysis.resetBodyEnd"),
        " ",
        t("projectAnalysis.resetKept"),
      ].join("");
      const confirmed = await askConfirmation(body, {
        title: t(props.missingDocument ? "projectAnalysis.resetMissingTitle" : "projectAnalysis.resetTitle"),
        confirmLabel: t("projectAnalysis.resetConfirm"),
        destructive: true,
      });
      if (!confirmed) return;
      await callOfficeRpc("reset_project_analysis", {
        p_project_id: props.projectId,
        p_expected_analysis_id: seen?.id ?? null,
        p_expected_analysis_revision: seen?.revision ?? null,
        p_expected_plan_id: plan?.id ?? null,
        p_expected_plan_version: plan?.version ?? null,
      });
      window.dispatchEvent(new CustomEvent(PROJECT_DOCUMENT_CHANGED_EVENT));
      window.dispatchEvent(new CustomEvent(PROJECT_PLAN_CHANGED_EVENT, { detail: { projectId: props.projectId } }));
      emitProjectAnalysisChanged(props.projectId);
    } catch (failure) {
      props.onError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Button variant="outline" disabled={props.disabled || busy} onClick={() => void reset()}>
      {t(props.missingDocument ? "projectAnalysis.regenerate" : "projectAnalysis.reset")}
    </Button>
  );
}
