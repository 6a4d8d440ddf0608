import { useCallback, useEffect, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import {
  WORK_SCHEDULE_CHANGED_EVENT,
  defaultWorkSchedule,
  scheduleFromRow,
  scheduleProblem,
  type WorkSchedule,
} from "./workSchedule";
import { readWorkSchedule, saveWorkSchedule } from "./workScheduleApi";

/** A failure's own message, else the text of the fallback key. */
export function failureText(failure: unknown, fallbackKey: string): string {
  return failure instanceof Error && failure.message ? failure.message : translate(fallbackKey);
}

/** The user's working hours as the profile form edits them. */
export function useWorkSchedule(userId: string | null) {
  const [value, setValue] = useState<WorkSchedule>(() => defaultWorkSchedule());
  const [loading, setLoading] = useState(Boolean(userId));
  const [saving, setSaving] = useState(false);
  const [dirty, setDirty] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    setLoading(true);
    readWorkSchedule(userId)
      .then((row) => {
        if (!current) return;
        setValue(row ? scheduleFromRow(row) : defaultWorkSchedule());
        setDirty(false);
        setError(null);
      })
      .catch((failure) => current && setError(failureText(failure, "autonomy.scheduleUnavailable")))
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [userId]);

  const change = useCallback((patch: Partial<WorkSchedule>) => {
    setValue((previous) => ({ ...previous, ...patch }));
    setDirty(true);
    setError(null);
  }, []);

  const validate = useCallback(() => scheduleProblem(value), [value]);

  /** Stores the schedule; false when it failed (the error is set). */
  const save = useCallback(async (): Promise<boolean> => {
    if (!userId) return false;
    setSaving(true);
    try {
      await saveWorkSchedule(userId, value);
      setDirty(false);
      window.dispatchEvent(new Event(WORK_SCHEDULE_CHANGED_EVENT));
      return true;
    } catch (failure) {
      setError(failureText(failure, "autonomy.scheduleNotSaved"));
      return false;
    } finally {
      setSaving(false);
    }
  }, [userId, value]);

  return { value, change, save, loading, saving, error, dirty, validate, setError };
}
