import { useMemo } from "react";
import type { PlanBoardTask, PlanPhaseRow, PlanTaskLink, ProjectPlan } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { planProgressFigures } from "../model/planProgressFigures";

/** The reasons with a text of their own; any other reason is an error text shown as it is. */
const REASON_KEYS = new Set(["approval", "approval_other", "migration", "drift", "unavailable", "blocked"]);

export function PlanProgressPanel({
  plan,
  phases,
  links,
  tasks,
  canResume,
  busy,
  onRetryAssignment,
  taskHref,
}: {
  plan: ProjectPlan;
  phases: readonly PlanPhaseRow[];
  links: readonly PlanTaskLink[];
  tasks: ReadonlyMap<string, PlanBoardTask>;
  canResume: boolean;
  busy: boolean;
  onRetryAssignment: (taskId: string) => void;
  taskHref?: (taskId: string) => string;
}) {
  const t = useTranslate();
  const figures = useMemo(() => planProgressFigures(plan, phases, links, tasks), [plan, phases, links, tasks]);
  const attentionRows = figures.rows.filter((row) => row.progress.kind === "attention");
  const titleOf = (key: string) => plan.document.phases.find((phase) => phase.key === key)?.title ?? key;
  const badges: Array<[string, number]> = [
    ["completed", figures.completed],
    ["active", figures.active],
    ["attention", figures.attention],
    ["pending", figures.pending],
  ];
  const waiting = attentionRows.length > 0 || figures.blockedPhases.length > 0 || plan.status === "ready";
  return (
    <section className="space-y-3 rounded-md border p-4" data-testid="plan-progress">
      <h3 className="text-base font-semibold">
        {t("projectPlan.progressTitle", { completed: figures.completed, total: figures.rows.length })}
      </h3>
      <ul className="flex flex-wrap gap-2 text-xs">
        {badges.map(([kind, count]) => (
          <li key={kind} className="rounded-full border px-2 py-0.5" data-testid={`plan-progress-${kind}`}>
            {t(`projectPlan.progress_${kind}`)} · {count}
          </li>
        ))}
      </ul>
      {figures.integrationChecks.map((title) => (
        <p key={title} className="text-sm font-medium" data-testid="plan-integration-check">
          {t("planView.integrationCheck", { phase: title })}
        </p>
      ))}
      {waiting ? (
        <div className="space-y-2">
          <h4 className="text-sm font-medium">{t("projectPlan.waitingDecisions")}</h4>
          <ul className="space-y-2 text-sm">
            {attentionRows.map(({ task, progress }) => (
              <li key={task.key} className="rounded border p-2" data-testid={`plan-attention-${task.key}`}>
                <p className="font-medium">{task.title}</p>
                <p className="text-muted-foreground">
                  {REASON_KEYS.has(progress.reason) ? t(`projectPlan.reason_${progress.reason}`) : progress.reason}
                </p>
                <div className="flex gap-2">
                  {progress.taskId && taskHref ? (
                    <a className="text-xs underline" href={taskHref(progress.taskId)}>
                      {t("projectPlan.openTask")}
                    </a>
                  ) : null}
                  {progress.retryAssignment && canResume && progress.taskId ? (
                    <Button
                      size="sm"
                      variant="outline"
                      disabled={busy}
                      onClick={() => onRetryAssignment(progress.taskId!)}
                    >
                      {t("projectPlan.retryAssignment")}
                    </Button>
                  ) : null}
                </div>
              </li>
            ))}
            {figures.blockedPhases.map((row) => (
              <li key={row.phase_key} className="rounded border p-2">
                <p className="font-medium">{titleOf(row.phase_key)}</p>
                {row.error ? <p className="text-destructive">{row.error}</p> : null}
                <a className="text-xs underline" href={`#plan-phase-${row.phase_key}`}>
                  {t("projectPlan.reviewPhase")}
                </a>
              </li>
            ))}
            {plan.status === "ready" ? <li>{t("projectPlan.finalMergePending")}</li> : null}
          </ul>
        </div>
      ) : null}
    </section>
  );
}
