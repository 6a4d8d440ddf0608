import { useSchedulerActivity } from "../hooks/useSchedulerActivity";
import type { LeaseActivity } from "../model/schedulerActivity";
import { useTranslate } from "@/platform/i18n/locale";

const LEASE_KINDS = [
  "plan-verification",
  "task-preparation",
  "task-orchestration",
  "task-tester",
  "project-learning",
  "autonomy-action",
] as const;

function leaseLabel(t: ReturnType<typeof useTranslate>, lease: LeaseActivity, projectId: string): string {
  if (lease.projectId && lease.projectId !== projectId) return t("autopilot.leaseOtherProject");
  const kind = (LEASE_KINDS as readonly string[]).includes(lease.kind) ? lease.kind : "other";
  return t(`autopilot.lease_${kind.replaceAll("-", "_")}`);
}

/** What this window's scheduler is really doing: its current lease, or how the last one ended. */
export function SchedulerActivityLine({ projectId }: { projectId: string }) {
  const t = useTranslate();
  const activity = useSchedulerActivity();
  if (!activity.running) {
    return (
      <p className="text-xs text-muted-foreground" data-testid="autopilot-scheduler">
        {t("autopilot.schedulerNotHere")}
      </p>
    );
  }
  const { current, last, error } = activity;
  return (
    <div className="flex flex-col gap-1 text-xs" data-testid="autopilot-scheduler">
      <p data-testid="autopilot-scheduler-current">
        {current
          ? t("autopilot.schedulerWorking", { work: leaseLabel(t, current, projectId) })
          : t("autopilot.schedulerIdle")}
      </p>
      {last ? (
        <p data-testid="autopilot-scheduler-last" className={last.error ? "text-destructive" : "text-muted-foreground"}>
          {last.error
            ? t("autopilot.schedulerLastFailed", { work: leaseLabel(t, last, projectId), error: last.error })
            : t("autopilot.schedulerLastDone", { work: leaseLabel(t, last, projectId) })}
        </p>
      ) : null}
      {error ? (
        <p className="text-destructive" role="alert" data-testid="autopilot-scheduler-error">
          {error}
        </p>
      ) : null}
    </div>
  );
}
