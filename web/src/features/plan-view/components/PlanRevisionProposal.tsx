import { useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import type { EditablePlan, PlanPhaseRow, ProjectPlan } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { proposePlanRevision } from "../api/planRevisionProposal";

/** Asks the planning agent for a revision from the analysis as now published; the answer opens as an edit. */
export function PlanRevisionProposal({
  plan,
  folder,
  lockedKeys,
  phases,
  disabled,
  onProposal,
}: {
  plan: ProjectPlan;
  folder: string;
  lockedKeys: Set<string>;
  phases: PlanPhaseRow[];
  disabled: boolean;
  onProposal(document: EditablePlan): void;
}) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const [running, setRunning] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const controller = useRef<AbortController | null>(null);
  const propose = async () => {
    if (!currentAccount) return setError(t("planView.accountMissing"));
    const abort = new AbortController();
    controller.current = abort;
    setRunning(true);
    setError(null);
    try {
      const proposal = await proposePlanRevision({
        accountId: currentAccount.id,
        folder,
        plan,
        lockedKeys,
        phases,
        progress: (label) => setStatus(label),
        signal: abort.signal,
      });
      onProposal(proposal);
    } catch (failure) {
      if (!abort.signal.aborted) {
        setError(failure instanceof Error && failure.message ? failure.message : t("planView.proposalFailed"));
      }
    } finally {
      setRunning(false);
      setStatus(null);
      controller.current = null;
    }
  };
  return (
    <section className="space-y-2 rounded-md border p-3" data-testid="plan-revision-proposal">
      <h3 className="text-sm font-medium">{t("planView.proposalTitle")}</h3>
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" variant="outline" disabled={disabled || running} onClick={() => void propose()}>
          {t(running ? "planView.proposing" : "planView.propose")}
        </Button>
        {running ? (
          <Button size="sm" variant="ghost" onClick={() => controller.current?.abort()}>
            {t("planView.stop")}
          </Button>
        ) : null}
      </div>
      {status ? <p className="text-xs text-muted-foreground">{status}</p> : null}
      {error ? (
        <p role="alert" className="whitespace-pre-line text-sm text-destructive">
          {error}
        </p>
      ) : null}
    </section>
  );
}
