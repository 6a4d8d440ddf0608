import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { Info } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Switch } from "@/ui/kit";
import type { AutopilotScope } from "../api/autopilotApi";
import { useAutopilotStatus } from "../hooks/useAutopilotStatus";
import { useSchedulerActivity } from "../hooks/useSchedulerActivity";
import { useAutopilotSwitch } from "../hooks/useAutopilotSwitch";
import { autonomyLevelOf } from "../model/rules";
import { autopilotState, type AutopilotSchedule } from "../model/workWindow";
import { AutopilotPermissions } from "./AutopilotPermissions";
import { SchedulerActivityLine } from "./SchedulerActivityLine";

const STATE_KEYS = {
  paused: "autopilot.statePaused",
  needsSchedule: "autopilot.stateNeedsSchedule",
  outsideHours: "autopilot.stateOutsideHours",
  preparing: "autopilot.statePreparing",
  active: "autopilot.stateActive",
} as const;

/** The autopilot bar of a project: its switch and, behind the information button, what it is doing. */
export function ProjectAutonomySettings({
  accountId,
  userId,
  projectId,
  activityLog,
}: {
  accountId: string;
  userId: string;
  projectId: string;
  activityLog?: ReactNode;
}) {
  const t = useTranslate();
  const scope: AutopilotScope = { accountId, userId, projectId };
  const autopilot = useAutopilotSwitch(scope);
  const [detailsOpen, setDetailsOpen] = useState(false);
  return (
    <section className="flex flex-col gap-2 rounded-lg border p-3" data-testid="autopilot-bar">
      <div className="flex items-center gap-2">
        <span className="font-medium">Autopilot</span>
        <Button
          size="icon"
          variant="ghost"
          aria-label={t("autopilot.info")}
          aria-expanded={detailsOpen}
          onClick={() => setDetailsOpen((open) => !open)}
        >
          <Info className="size-4" />
        </Button>
        <span className="ml-auto text-xs font-semibold">{autopilot.enabled ? "ON" : "OFF"}</span>
        <Switch
          aria-label="Autopilot"
          checked={autopilot.enabled}
          disabled={!autopilot.ready || autopilot.saving}
          aria-busy={autopilot.loading || autopilot.saving}
          onChange={(event) => void autopilot.toggle(event.target.checked)}
        />
      </div>
      {autopilot.error ? (
        <p className="text-xs text-destructive" role="alert">
          {autopilot.error}
        </p>
      ) : null}
      {detailsOpen ? (
        <AutopilotDetails scope={scope} enabled={autopilot.enabled} rules={autopilot.rules} activityLog={activityLog} />
      ) : null}
    </section>
  );
}

function AutopilotDetails({
  scope,
  enabled,
  rules,
  activityLog,
}: {
  scope: AutopilotScope;
  enabled: boolean;
  rules: Parameters<typeof AutopilotPermissions>[0]["rules"];
  activityLog?: ReactNode;
}) {
  const t = useTranslate();
  const { schedule, status, loading, error } = useAutopilotStatus(scope);
  const { running } = useSchedulerActivity();
  const level = autonomyLevelOf(rules);
  const state = autopilotState(enabled, schedule, new Date());
  // Working hours mean nothing while no scheduler of this window takes the work.
  const stateKey =
    !running && (state === "active" || state === "preparing") ? "autopilot.stateNotHere" : STATE_KEYS[state];
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="autopilot-details">
      <p className="font-medium">{loading ? t("autopilot.loading") : t(stateKey)}</p>
      {status ? (
        <p className="text-xs text-muted-foreground">
          {[
            t("autopilot.countRunning", { count: status.running }),
            t("autopilot.countQueued", { count: status.queued }),
            t("autopilot.countReview", { count: status.review }),
            t("autopilot.countDecisions", { count: status.decisions }),
          ].join(" · ")}
        </p>
      ) : null}
      <p className="text-xs">
        {schedule?.enabled ? <ScheduleLine schedule={schedule} /> : t("autopilot.scheduleMissing")}{" "}
        <Link to="/profile" className="underline">
          {schedule?.enabled ? t("autopilot.editHours") : t("autonomy.settings")}
        </Link>
      </p>
      <p className="text-xs text-muted-foreground">{t("autopilot.desktopOnly")}</p>
      {enabled ? <SchedulerActivityLine projectId={scope.projectId} /> : null}
      <p className="text-xs">{level === "custom" ? t("autopilot.customMode") : t(`autopilot.mode_${level}`)}</p>
      <AutopilotPermissions rules={rules} enabled={enabled} />
      {error ? (
        <p className="text-xs text-destructive" role="alert">
          {error}
        </p>
      ) : null}
      {activityLog}
    </div>
  );
}

function ScheduleLine({ schedule }: { schedule: AutopilotSchedule }) {
  const t = useTranslate();
  const days = schedule.weekdays.map((day) => t(`autonomy.day${day}`)).join(", ");
  return (
    <span>
      {days} · {schedule.start_time}–{schedule.end_time} ({schedule.timezone})
    </span>
  );
}
