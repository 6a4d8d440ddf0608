import { useState } from "react";
import {
  AUTOPILOT_CHANGED_EVENT,
  readAutopilotOptions,
  readAutopilotRow,
  readPersonaAssignee,
  saveAutopilot,
  type AutopilotOptions,
  type AutopilotScope,
} from "../api/autopilotApi";
import {
  AUTONOMY_LEVEL_ACTIONS,
  DEFAULT_AUTONOMY_RULES,
  autonomyLevelOf,
  autopilotSaveProblem,
  initialTesterId,
  parseAutonomyRules,
  type ActionKind,
  type AutonomyLevel,
  type AutonomyMode,
  type AutonomyRules,
} from "../model/rules";
import { messageOr, scopeKey } from "./useAutopilotSwitch";
import { useSerialLoad } from "./useSerialLoad";
import { translate } from "@/platform/i18n/translator";

/** The configuration dialog's state: the rules, assignee and tester being chosen, and their save. */
export function useAutopilotSettings(scope: AutopilotScope | null) {
  const [rules, setRules] = useState<AutonomyRules>(DEFAULT_AUTONOMY_RULES);
  const [enabled, setEnabled] = useState(false);
  const [assigneeId, setAssigneeId] = useState<string | null>(null);
  const [testerId, setTesterId] = useState<string | null>(null);
  const [options, setOptions] = useState<AutopilotOptions>({ people: [], testers: [] });
  const [loading, setLoading] = useState(true);
  const [ready, setReady] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useSerialLoad(async (current) => {
    if (!scope) return;
    setLoading(true);
    try {
      const [row, personaAssignee, loaded] = await Promise.all([
        readAutopilotRow(scope),
        readPersonaAssignee(scope),
        readAutopilotOptions(scope),
      ]);
      if (!current()) return;
      const peopleIds = loaded.people.map((person) => person.id);
      // The persona's default assignee is what a save writes back, for every project.
      const storedAssignee = personaAssignee;
      setRules(parseAutonomyRules(row?.rules));
      setEnabled(row?.enabled ?? false);
      setAssigneeId(
        storedAssignee && peopleIds.includes(storedAssignee)
          ? storedAssignee
          : peopleIds.includes(scope.userId)
            ? scope.userId
            : null,
      );
      setTesterId(initialTesterId(row, loaded.testers));
      setOptions(loaded);
      setReady(true);
      setError(null);
    } catch (failure) {
      if (current()) setError(messageOr(failure, "autopilot.loadError"));
    } finally {
      if (current()) setLoading(false);
    }
  }, scopeKey(scope));

  const changed =
    <T>(apply: (value: T) => void) =>
    (value: T) => {
      setError(null);
      apply(value);
    };

  const save = async (): Promise<boolean> => {
    if (!scope || !ready || saving) return false;
    const problem = autopilotSaveProblem({
      enabled,
      rules,
      assigneeId,
      testerId,
      peopleIds: options.people.map((person) => person.id),
      testers: options.testers,
    });
    if (problem) {
      setError(translate(problem));
      return false;
    }
    setSaving(true);
    setError(null);
    try {
      await saveAutopilot(scope, { enabled, rules, assigneeId, testerId });
      window.dispatchEvent(new Event(AUTOPILOT_CHANGED_EVENT));
      return true;
    } catch (failure) {
      setError(messageOr(failure, "autopilot.saveError"));
      return false;
    } finally {
      setSaving(false);
    }
  };

  return {
    rules,
    enabled,
    mode: autonomyLevelOf(rules),
    assigneeId,
    testerId,
    options,
    change: (kind: ActionKind, mode: AutonomyMode) => changed<AutonomyRules>(setRules)({ ...rules, [kind]: mode }),
    chooseMode: (level: AutonomyLevel) => changed<AutonomyRules>(setRules)({ ...AUTONOMY_LEVEL_ACTIONS[level] }),
    chooseAssignee: changed<string | null>(setAssigneeId),
    chooseTester: changed<string | null>(setTesterId),
    loading,
    ready,
    saving,
    error,
    save,
  };
}
