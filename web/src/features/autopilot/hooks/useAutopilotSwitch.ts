import { useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import { isAccessDeniedError } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import {
  AUTOPILOT_CHANGED_EVENT,
  readAutopilotRow,
  saveAutopilotEnabled,
  type AutopilotScope,
} from "../api/autopilotApi";
import { DEFAULT_AUTONOMY_RULES, parseAutonomyRules, type AutonomyRules } from "../model/rules";
import { useSerialLoad } from "./useSerialLoad";

/** The text of a failure: a refusal of the right to use autopilot says so, others keep their message. */
export function messageOr(failure: unknown, fallbackKey: string): string {
  if (isAccessDeniedError(failure)) return translate("autopilot.notAllowed");
  return failure instanceof Error && failure.message ? failure.message : translate(fallbackKey);
}

export function scopeKey(scope: AutopilotScope | null): string {
  return scope ? `${scope.accountId}/${scope.userId}/${scope.projectId}` : "";
}

/** The person's autopilot switch of a project: read, reloaded on change, and toggled one at a time. */
export function useAutopilotSwitch(scope: AutopilotScope | null) {
  const [enabled, setEnabled] = useState(false);
  const [rules, setRules] = useState<AutonomyRules>(DEFAULT_AUTONOMY_RULES);
  const [loading, setLoading] = useState(true);
  const [ready, setReady] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reload = useSerialLoad(async (current) => {
    if (!scope) return;
    setLoading(true);
    try {
      const row = await readAutopilotRow(scope);
      if (!current()) return;
      setEnabled(row?.enabled ?? false);
      setRules(parseAutonomyRules(row?.rules));
      setReady(true);
      setError(null);
    } catch (failure) {
      if (current()) setError(messageOr(failure, "autopilot.loadError"));
    } finally {
      if (current()) setLoading(false);
    }
  }, scopeKey(scope));

  useEffect(() => {
    const onChange = () => void reload();
    window.addEventListener(AUTOPILOT_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(AUTOPILOT_CHANGED_EVENT, onChange);
  }, [reload]);

  const toggle = async (value: boolean) => {
    if (!scope || !ready || saving) return;
    setSaving(true);
    setError(null);
    try {
      await saveAutopilotEnabled(scope, value);
      setEnabled(value);
      window.dispatchEvent(new Event(AUTOPILOT_CHANGED_EVENT));
    } catch (failure) {
      const message = messageOr(failure, "autopilot.saveError");
      setError(message);
      toast.error(message);
    } finally {
      setSaving(false);
    }
  };

  return { enabled, rules, loading, ready, saving, error, toggle };
}
