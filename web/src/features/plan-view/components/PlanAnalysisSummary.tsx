import type { AnalysisRecord } from "@/features/project-analysis";
import { useTranslate } from "@/platform/i18n/locale";
import { useAnalysisRecord } from "../model/useAnalysisRecord";
import { PlanGenerationDraft, usePlanGenerationDraft } from "./PlanGenerationDraft";
import { PlanSetupWizard } from "./PlanSetupWizard";

const SUMMARY_LENGTH = 600;

/** The readable text of an analysis: its functional documents, else its sources. */
function readableText(record: AnalysisRecord): string {
  const { document } = record;
  const texts = document.sources.map(
    (source) => document.functionalDocuments.find((item) => item.sourceId === source.id)?.text ?? source.text,
  );
  return texts.join("\n\n");
}

/** What the first plan would be made from: the project's analysis, how far it is, and the way to it. */
export function PlanAnalysisSummary({ projectId, projectName }: { projectId: string; projectName: string }) {
  const t = useTranslate();
  const draft = usePlanGenerationDraft(projectId);
  const { record } = useAnalysisRecord(projectId);
  if (record === undefined || draft === undefined) return null;
  // A generation under way or interrupted shows what it kept instead of the setup.
  if (draft) return <PlanGenerationDraft draft={draft} projectId={projectId} projectName={projectName} />;
  const analysisPath = `/projects/${projectId}/analysis`;
  if (record === null) {
    return (
      <section className="space-y-2 rounded-md border p-4" data-testid="plan-analysis-summary">
        <p className="text-sm">{t("projectAnalysis.planSourceMissing")}</p>
        <a className="text-sm text-primary underline-offset-4 hover:underline" href={analysisPath}>
          {t("projectAnalysis.openAnalysis")}
        </a>
      </section>
    );
  }
  const status = record.document.status;
  const ready = status === "ready_for_planning" || status === "completed";
  const text = readableText(record);
  const summary = (
    <div className="space-y-2" data-testid="plan-analysis-summary">
      <p className="text-sm font-medium">
        {record.filename} · {t(`projectAnalysis.status_${status}`)}
        {record.publishedRevision === null
          ? ""
          : ` · ${t("projectAnalysis.revisionLabel", { revision: String(record.publishedRevision) })}`}
      </p>
      <p className="whitespace-pre-line text-sm text-muted-foreground">
        {text.length > SUMMARY_LENGTH ? `${text.slice(0, SUMMARY_LENGTH)}…` : text}
      </p>
      {ready ? null : <p className="text-sm">{t("projectAnalysis.planNotReady")}</p>}
      <a className="text-sm text-primary underline-offset-4 hover:underline" href={analysisPath}>
        {t("projectAnalysis.openAnalysis")}
      </a>
    </div>
  );
  return <PlanSetupWizard record={record} analysisText={text} summary={summary} projectName={projectName} />;
}
