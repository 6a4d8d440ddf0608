import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { draftAnalysisState } from "../model/draftAnalysis";
import { useAnalysisRecord } from "../model/useAnalysisRecord";

const ANALYSIS_RELOAD_MS = 15_000;

const STATE_TEXT = {
  checking: "planView.draftChecking",
  ready: "planView.draftResolved",
  unresolved: "planView.draftAwaiting",
  otherAnalysis: "planView.draftOtherAnalysis",
} as const;

/**
 * A draft stopped on gaps of the analysis: it goes on from where it stopped
 * once the analysis holds the answers, checked again when asked to.
 */
export function PlanDraftAwaitingAnalysis({
  projectId,
  header,
  onContinue,
}: {
  projectId: string;
  header: unknown;
  onContinue: () => void;
}) {
  const t = useTranslate();
  const { record, reload } = useAnalysisRecord(projectId, ANALYSIS_RELOAD_MS);
  const [checking, setChecking] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const state = checking ? "checking" : draftAnalysisState(header, record);

  const continueWork = async () => {
    setRefusal(null);
    setChecking(true);
    const now = draftAnalysisState(header, await reload());
    setChecking(false);
    if (now === "ready") onContinue();
    else setRefusal(t(now === "otherAnalysis" ? "planView.draftOtherAnalysis" : "planView.draftUnresolved"));
  };

  return (
    <div className="space-y-2" data-testid="plan-draft-awaiting-analysis">
      <p role="status" className="text-sm">
        {t(STATE_TEXT[state])}
      </p>
      {refusal ? (
        <p role="alert" className="text-sm text-destructive">
          {refusal}
        </p>
      ) : null}
      <div className="flex flex-wrap items-center gap-3">
        <Button onClick={() => void continueWork()} disabled={state === "checking"}>
          {t("planView.draftContinue")}
        </Button>
        <a
          className="text-sm text-primary underline-offset-4 hover:underline"
          href={`/projects/${projectId}/analysis?decision=next`}
        >
          {t("planView.draftBackToDecisions")}
        </a>
      </div>
    </div>
  );
}
