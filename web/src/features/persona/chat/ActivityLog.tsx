// Autopilot's log above the transcript: the user's newest autonomy actions,
// read again every 15 s, when the work schedule changes and when a window of
// the account stored an answer that may have made new actions (or an action
// was approved), each opening the proposal it came from.
import { useEffect, useState } from "react";
import { AUTONOMY_ACTION_READY_EVENT } from "@/features/autonomy";
import { useTranslate } from "@/platform/i18n/locale";
import {
  actionType,
  loadActivityLog,
  type ActivityLog as Log,
  type ActivityLogScope,
  type LoggedAction,
} from "./activityLog";
import { actionText } from "./AutopilotCard";
import { resultText } from "./autonomyActions";
import { ProposalDialog } from "./ProposalDialog";

const REREAD_MS = 15_000;
const WORK_SCHEDULE_CHANGED = "plinthwick-work-schedule-changed";
const READ_AGAIN_ON = [WORK_SCHEDULE_CHANGED, AUTONOMY_ACTION_READY_EVENT];

function useActivityLog(scope: ActivityLogScope) {
  const [log, setLog] = useState<Log | null>(null);
  const [error, setError] = useState<string | null>(null);
  const { accountId, userId, projectId } = scope;
  useEffect(() => {
    let live = true;
    const read = () =>
      void loadActivityLog({ accountId, userId, projectId })
        .then((next) => {
          if (!live) return;
          setLog(next);
          setError(null);
        })
        .catch((failure: Error) => live && setError(failure.message));
    read();
    const timer = window.setInterval(read, REREAD_MS);
    for (const name of READ_AGAIN_ON) window.addEventListener(name, read);
    return () => {
      live = false;
      window.clearInterval(timer);
      for (const name of READ_AGAIN_ON) window.removeEventListener(name, read);
    };
  }, [accountId, userId, projectId]);
  return { log, error };
}

/** Whether the log shows at all: not when it has nothing to say. */
export function activityLogShown(log: Log | null, error: string | null, wantsScheduleLink: boolean): boolean {
  if (error) return true;
  if (!log) return false;
  return log.actions.length > 0 || (!log.hasSchedule && wantsScheduleLink);
}

export function ActivityLog({
  scope,
  wantsScheduleLink = true,
  onNavigate,
}: {
  scope: ActivityLogScope;
  wantsScheduleLink?: boolean;
  onNavigate(path: string): void;
}) {
  const t = useTranslate();
  const { log, error } = useActivityLog(scope);
  const [opened, setOpened] = useState<LoggedAction | null>(null);
  if (!activityLogShown(log, error, wantsScheduleLink)) return null;
  const count = log?.actions.length ?? 0;
  return (
    <details className="border-b px-3 py-1 text-xs">
      <summary className="cursor-pointer font-medium">
        {t("autonomy.activityTitle")}
        {count ? ` · ${count}` : ""}
      </summary>
      <p className="text-muted-foreground">{t("autonomy.activityHint")}</p>
      {log && !log.hasSchedule && (
        <a
          href="/profile"
          className="underline"
          onClick={(event) => {
            event.preventDefault();
            onNavigate("/profile");
          }}
        >
          {t("autonomy.settings")}
        </a>
      )}
      {error && (
        <p role="alert" className="text-destructive">
          {error}
        </p>
      )}
      <ul className="mt-1 max-h-48 space-y-1 overflow-y-auto">
        {log?.actions.map((row) => (
          <li key={row.id} className="rounded border p-1">
            <div className="font-medium">
              {t(`autonomy.action_${actionType(row.action)}`)} · {t(`autonomy.status_${row.run_status ?? row.status}`)}
            </div>
            {actionText(row.action) && <p className="line-clamp-2">{actionText(row.action)}</p>}
            {resultText(row) && <p className="text-muted-foreground">{resultText(row)}</p>}
            <button type="button" className="underline" onClick={() => setOpened(row)}>
              {t("autonomy.open")}
            </button>
          </li>
        ))}
      </ul>
      {opened && (
        <ProposalDialog row={opened} userId={scope.userId} onNavigate={onNavigate} onClose={() => setOpened(null)} />
      )}
    </details>
  );
}
