import { useEffect, useState } from "react";
import { WORK_SCHEDULE_CHANGED_EVENT, readWorkSchedule } from "@/features/profile";
import {
  AUTOPILOT_CHANGED_EVENT,
  readAutopilotCounts,
  type AutopilotCounts,
  type AutopilotScope,
} from "../api/autopilotApi";
import type { AutopilotSchedule } from "../model/workWindow";
import { messageOr, scopeKey } from "./useAutopilotSwitch";
import { useSerialLoad } from "./useSerialLoad";

const RELOAD_MS = 15_000;

/** The person's work schedule and what autopilot has in hand on the project, kept fresh. */
export function useAutopilotStatus(scope: AutopilotScope | null) {
  const [schedule, setSchedule] = useState<AutopilotSchedule | null>(null);
  const [status, setStatus] = useState<AutopilotCounts | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  const reload = useSerialLoad(async (current) => {
    if (!scope) return;
    try {
      const [row, counts] = await Promise.all([readWorkSchedule(scope.userId), readAutopilotCounts(scope)]);
      if (!current()) return;
      setSchedule(row ? { ...row, start_time: row.start_time.slice(0, 5), end_time: row.end_time.slice(0, 5) } : null);
      setStatus(counts);
      setError(null);
    } catch (failure) {
      if (current()) setError(messageOr(failure, "autopilot.loadError"));
    } finally {
      if (current()) setLoading(false);
    }
  }, scopeKey(scope));

  useEffect(() => {
    const onChange = () => void reload();
    const timer = window.setInterval(onChange, RELOAD_MS);
    window.addEventListener(AUTOPILOT_CHANGED_EVENT, onChange);
    window.addEventListener(WORK_SCHEDULE_CHANGED_EVENT, onChange);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener(AUTOPILOT_CHANGED_EVENT, onChange);
      window.removeEventListener(WORK_SCHEDULE_CHANGED_EVENT, onChange);
    };
  }, [reload]);

  return { schedule, status, loading, error };
}
