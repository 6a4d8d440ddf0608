import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { loadAccountAgents } from "@/features/agents";
import { toast } from "@/features/toasts";
import { emitTasksChanged, loadAccountColumns, type AccountColumn } from "@/features/tasks";
import { Button } from "@/ui/kit";
import { configureTaskApprovalColumns } from "../api/approvalWrites";
import {
  defaultRequiredColumns,
  loadApprovalPolicy,
  policyProblem,
  samePolicy,
  type ApprovalPolicy,
} from "../model/approvalPolicy";
import type { ApprovalPerson } from "./ApprovalPanel";

/** The unsaved changes of an editor that a surrounding form saves. */
export interface ApprovalPolicyDraft {
  /** Saves the changes; throws with the text of what stops them. */
  save(): Promise<void>;
}

interface ApprovalPolicyEditorProps {
  accountId: string;
  projectId: string;
  people: readonly ApprovalPerson[];
  /** Only the project's owner changes the policy. */
  canEdit: boolean;
  /**
   * Inside another form: the editor has no save button of its own and
   * reports its unsaved changes here (null when there are none).
   */
  onDraftChange?: (draft: ApprovalPolicyDraft | null) => void;
}

type Loaded =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | {
      state: "ready";
      saved: ApprovalPolicy;
      columns: AccountColumn[];
      agents: ReadonlyArray<{ id: string; name: string }>;
    };

/** Whether a project's tasks need approval, by whom, before which columns, and its default AI reviewer. */
export function ApprovalPolicyEditor({
  accountId,
  projectId,
  people,
  canEdit,
  onDraftChange,
}: ApprovalPolicyEditorProps) {
  const t = useTranslate();
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [policy, setPolicy] = useState<ApprovalPolicy | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    (async () => {
      const [columns, agents] = await Promise.all([loadAccountColumns(accountId), loadAccountAgents(accountId)]);
      const saved = await loadApprovalPolicy(projectId, defaultRequiredColumns(columns));
      return { state: "ready" as const, saved, columns, agents };
    })().then(
      (ready) => {
        if (!live) return;
        setLoaded(ready);
        setPolicy(ready.saved);
      },
      (failure: unknown) =>
        live && setLoaded({ state: "failed", message: failure instanceof Error ? failure.message : String(failure) }),
    );
    return () => {
      live = false;
    };
  }, [accountId, projectId]);

  const dirty = loaded.state === "ready" && policy !== null && !samePolicy(policy, loaded.saved);

  /** Stores the policy, or throws with the text of why it cannot be stored. */
  const persist = async () => {
    if (loaded.state !== "ready" || !policy) return;
    const found = policyProblem(policy);
    if (found) {
      setProblem(translate(found));
      throw new Error(translate(found));
    }
    try {
      await configureTaskApprovalColumns({ projectId, ...policy });
    } catch (failure) {
      const text = (failure instanceof Error && failure.message) || translate("tasks.saveError");
      setProblem(text);
      throw new Error(text, { cause: failure });
    }
    setLoaded({ ...loaded, saved: policy });
    emitTasksChanged(projectId);
  };
  const persistRef = useRef(persist);
  persistRef.current = persist;

  useEffect(() => {
    onDraftChange?.(dirty ? { save: () => persistRef.current() } : null);
  }, [dirty, onDraftChange]);
  useEffect(() => () => onDraftChange?.(null), [onDraftChange]);

  if (loaded.state === "loading" || !policy)
    return loaded.state === "failed" ? (
      <p role="alert" className="text-sm text-destructive">
        {loaded.message}
      </p>
    ) : (
      <p className="text-sm text-muted-foreground">{t("taskApproval.policyLoading")}</p>
    );
  if (loaded.state !== "ready") return null;

  const change = (patch: Partial<ApprovalPolicy>) => {
    setProblem(null);
    setPolicy({ ...policy, ...patch });
  };
  const save = async () => {
    setSaving(true);
    try {
      await persist();
      toast.success(translate("taskApproval.policySaved"));
    } catch {
      // The editor shows what stopped the save.
    } finally {
      setSaving(false);
    }
  };
  const disabled = !canEdit || saving;

  return (
    <section className="flex flex-col gap-3 text-sm" aria-label={t("taskApproval.humanApproval")}>
      <label className="flex items-center gap-2 font-medium">
        <input
          type="checkbox"
          role="switch"
          checked={policy.enabled}
          disabled={disabled}
          onChange={(event) => change({ enabled: event.target.checked })}
        />
        {t("taskApproval.humanApproval")}
      </label>
      <p className="text-muted-foreground">{t("taskApproval.settingsHelp")}</p>
      {policy.enabled ? (
        <>
          <CheckList
            legend={t("taskApproval.defaultApprovers")}
            options={people.map((person) => ({
              value: person.user_id,
              label: person.full_name || person.email || person.user_id,
            }))}
            selected={policy.approverIds}
            disabled={disabled}
            onChange={(approverIds) => change({ approverIds })}
          />
          <CheckList
            legend={t("taskApproval.requiredColumns")}
            options={loaded.columns.map((column) => ({ value: column.key, label: column.title }))}
            selected={policy.requiredColumns}
            disabled={disabled}
            onChange={(requiredColumns) => change({ requiredColumns })}
          />
          <label className="flex flex-col gap-1">
            <span className="font-medium">{t("taskApproval.defaultReviewer")}</span>
            <select
              className="h-9 rounded-md border bg-card px-2"
              value={policy.aiReviewerId ?? ""}
              disabled={disabled}
              onChange={(event) => change({ aiReviewerId: event.target.value || null })}
            >
              <option value="">{t("taskApproval.noDefaultReviewer")}</option>
              {loaded.agents.map((agent) => (
                <option key={agent.id} value={agent.id}>
                  {agent.name}
                </option>
              ))}
            </select>
            <span className="text-xs text-muted-foreground">{t("taskApproval.defaultReviewerHint")}</span>
          </label>
        </>
      ) : null}
      {problem ? (
        <p role="alert" className="text-destructive">
          {problem}
        </p>
      ) : null}
      {canEdit && !onDraftChange ? (
        <Button
          type="button"
          className="self-start"
          disabled={saving || samePolicy(policy, loaded.saved)}
          onClick={() => void save()}
        >
          {t("common.save")}
        </Button>
      ) : null}
    </section>
  );
}

interface CheckListProps {
  legend: string;
  options: ReadonlyArray<{ value: string; label: string }>;
  selected: readonly string[];
  disabled: boolean;
  onChange(selected: string[]): void;
}

/** Several of a list, one checkbox each. */
function CheckList({ legend, options, selected, disabled, onChange }: CheckListProps) {
  const toggle = (value: string, on: boolean) =>
    onChange(on ? [...new Set([...selected, value])] : selected.filter((entry) => entry !== value));
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="font-medium">{legend}</legend>
      {options.map((option) => (
        <label key={option.value} className="flex items-center gap-2">
          <input
            type="checkbox"
            checked={selected.includes(option.value)}
            disabled={disabled}
            onChange={(event) => toggle(option.value, event.target.checked)}
          />
          {option.label}
        </label>
      ))}
    </fieldset>
  );
}
