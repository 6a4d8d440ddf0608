import { useId, useRef, type KeyboardEvent, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { taskApprovalIssues, type ApprovalEvent, type TaskApproval } from "@/features/tasks";
import { Textarea } from "@/ui/kit";
import { approvalIsOn, approverIds, inBacklog, isApprover, type Decision } from "../model/panelAction";
import type { ApprovalPanelState } from "../model/useTaskApprovalPanel";

export interface ApprovalPerson {
  user_id: string;
  full_name: string | null;
  email: string | null;
}

interface ApprovalPanelProps {
  panel: ApprovalPanelState;
  userId: string | null;
  people: readonly ApprovalPerson[];
  /** The AI review block of the task, below its content. */
  aiReview?: ReactNode;
  onShowTask(): void;
}

function personName(people: readonly ApprovalPerson[], id: string | null, removed: string): string {
  const person = people.find((entry) => entry.user_id === id);
  return person ? person.full_name || person.email || removed : removed;
}

/** The approval of the task being edited: its state, content, history and the approver's decision. */
export function ApprovalPanel({ panel, userId, people, aiReview, onShowTask }: ApprovalPanelProps) {
  const t = useTranslate();
  const { load } = panel;
  if (load.state === "loading") return <p className="text-sm text-muted-foreground">{t("common.loading")}</p>;
  if (load.state === "failed")
    return (
      <p role="alert" className="text-sm text-destructive">
        {load.message}
      </p>
    );
  const { approval } = load;
  const state = approval.state;
  const on = approvalIsOn(approval);
  const removed = t("taskApproval.removedUser");
  const approvers = approverIds(approval);
  const missing =
    inBacklog(approval) && state?.status !== "pending" ? taskApprovalIssues(approvalContent(approval)) : [];
  return (
    <section className="flex flex-col gap-4 text-sm" data-testid="approval-panel">
      <header className="flex flex-col gap-1">
        <p className="font-medium" data-testid="approval-status">
          {!approval.policy?.enabled
            ? t("taskApproval.disabled")
            : !on
              ? t("taskApproval.notRequired")
              : t(`taskApproval.${state?.status ?? "draft"}`)}
        </p>
        {on ? (
          <p className="text-muted-foreground">
            {t("taskApproval.version", { version: state?.version ?? 1 })}
            {state?.status === "approved" && state.approved_version
              ? ` · ${t("taskApproval.approvedVersion", { version: state.approved_version })}`
              : ""}
          </p>
        ) : null}
        {on ? (
          <p>
            {t("taskApproval.approvers")}:{" "}
            {approvers.length > 0
              ? approvers.map((id) => personName(people, id, removed)).join(", ")
              : t("taskApproval.noApprovers")}
          </p>
        ) : null}
        {state?.note ? <p className="whitespace-pre-wrap">{state.note}</p> : null}
        {state?.status === "verification_required" ? <p role="status">{t("taskApproval.ongoingChange")}</p> : null}
      </header>
      <ApprovalContent approval={approval} onShowTask={onShowTask} />
      {aiReview}
      <p className="text-muted-foreground">{t("taskApproval.settingsHelp")}</p>
      {missing.length > 0 ? (
        <div role="alert" className="text-destructive">
          <p className="font-medium">{t("taskApproval.missingContent")}</p>
          <ul className="list-disc pl-5">
            {missing.map((key) => (
              <li key={key}>{t(key)}</li>
            ))}
          </ul>
        </div>
      ) : null}
      {on && state?.status === "pending" && isApprover(approval, userId) ? <DecisionChoice panel={panel} /> : null}
      <ApprovalHistory events={approval.events} people={people} />
    </section>
  );
}

function approvalContent(approval: TaskApproval) {
  return {
    description: approval.task.description,
    review_checklist: (approval.task.review_checklist ?? []).map((item, index) => ({
      id: String(index),
      text: item.text,
      checked: false,
    })),
  };
}

function ApprovalContent({ approval, onShowTask }: { approval: TaskApproval; onShowTask(): void }) {
  const t = useTranslate();
  const checklist = approval.task.review_checklist ?? [];
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3">
      <p className="whitespace-pre-wrap">{approval.task.description?.trim() || t("taskApproval.noDescription")}</p>
      {checklist.length > 0 ? (
        <ul className="list-disc pl-5">
          {checklist.map((item, index) => (
            <li key={index}>{item.text}</li>
          ))}
        </ul>
      ) : null}
      <button type="button" className="self-start text-xs underline" onClick={onShowTask}>
        {t("taskApproval.editContent")}
      </button>
    </div>
  );
}

const DECISIONS: readonly Decision[] = ["approve", "changes"];

function DecisionChoice({ panel }: { panel: ApprovalPanelState }) {
  const t = useTranslate();
  const noteId = useId();
  const radios = useRef<Array<HTMLInputElement | null>>([]);
  const choose = (index: number) => {
    const wrapped = (index + DECISIONS.length) % DECISIONS.length;
    panel.setDecision(DECISIONS[wrapped]);
    radios.current[wrapped]?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const index = DECISIONS.indexOf(panel.decision);
    const next = {
      ArrowDown: index + 1,
      ArrowRight: index + 1,
      ArrowUp: index - 1,
      ArrowLeft: index - 1,
      Home: 0,
      End: 1,
    }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    choose(next);
  };
  return (
    <fieldset className="flex flex-col gap-2" onKeyDown={onKeyDown}>
      <legend className="font-medium">{t("taskApproval.decision")}</legend>
      {DECISIONS.map((decision, index) => (
        <label key={decision} className="flex items-start gap-2">
          <input
            ref={(element) => {
              radios.current[index] = element;
            }}
            type="radio"
            name="approval-decision"
            value={decision}
            checked={panel.decision === decision}
            onChange={() => panel.setDecision(decision)}
          />
          <span>
            <span className="font-medium">{t(`taskApproval.${decision}Choice`)}</span>
            <span className="block text-muted-foreground">{t(`taskApproval.${decision}Hint`)}</span>
          </span>
        </label>
      ))}
      {panel.decision === "changes" ? (
        <div className="flex flex-col gap-1">
          <label htmlFor={noteId}>{t("taskApproval.noteLabel")}</label>
          <Textarea id={noteId} value={panel.note} onChange={(event) => panel.setNote(event.target.value)} />
        </div>
      ) : null}
    </fieldset>
  );
}

function ApprovalHistory({ events, people }: { events: readonly ApprovalEvent[]; people: readonly ApprovalPerson[] }) {
  const t = useTranslate();
  const removed = t("taskApproval.removedUser");
  return (
    <div className="flex flex-col gap-1">
      <h3 className="font-medium">{t("taskApproval.history")}</h3>
      {events.length === 0 ? (
        <p className="text-muted-foreground">{t("taskApproval.noHistory")}</p>
      ) : (
        <ol className="flex flex-col gap-1" aria-label={t("taskApproval.history")}>
          {[...events].reverse().map((event) => (
            <li key={event.id} className="text-xs">
              {new Date(event.created_at).toLocaleString()} · {personName(people, event.actor_id, removed)} ·{" "}
              {t(`taskApproval.event_${event.action}`)} · v{event.version}
              {event.note ? ` · ${event.note}` : ""}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
