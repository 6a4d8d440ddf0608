import { useCallback, useEffect, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { emitTasksChanged, readTaskApproval, requestTaskApproval, type TaskApproval } from "@/features/tasks";
import { reviewTaskApproval } from "../api/approvalWrites";
import { approvalIsOn, inBacklog, panelAction, type Decision, type PanelAction } from "./panelAction";

export type ApprovalLoad =
  { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; approval: TaskApproval };

export interface ApprovalPanelScope {
  taskId: string;
  projectId: string;
  userId: string | null;
  canWrite: boolean;
}

export interface ApprovalPanelState {
  load: ApprovalLoad;
  action: PanelAction;
  decision: Decision;
  setDecision(decision: Decision): void;
  note: string;
  setNote(note: string): void;
  reload(): Promise<void>;
  /** The decision or request the panel holds, sent after the editor saved the content. */
  submit(): Promise<void>;
}

function failureText(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("taskApproval.cannotRead");
}

/**
 * The approval of the task being edited, kept current by its realtime
 * channel, and the decision its approver is about to send.
 */
export function useTaskApprovalPanel(scope: ApprovalPanelScope): ApprovalPanelState {
  const { taskId, projectId, userId, canWrite } = scope;
  const [load, setLoad] = useState<ApprovalLoad>({ state: "loading" });
  const [decision, setDecision] = useState<Decision>("approve");
  const [note, setNote] = useState("");
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const approval = await readTaskApproval(taskId);
      if (mine === generation.current) setLoad({ state: "ready", approval });
    } catch (failure) {
      if (mine === generation.current) setLoad({ state: "failed", message: failureText(failure) });
    }
  }, [taskId]);

  useEffect(() => {
    setLoad({ state: "loading" });
    void reload();
    const again = () => void reload();
    const channel = createUniqueChannel(`task-approval:${taskId}`, backendClient)
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "task_approval_states", filter: `task_id=eq.${taskId}` },
        again,
      )
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "project_task_approval_policies", filter: `project_id=eq.${projectId}` },
        again,
      )
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "project_members", filter: `project_id=eq.${projectId}` },
        again,
      );
    subscribeCatchingUp(channel, again);
    return () => {
      generation.current++;
      void backendClient.removeChannel(channel);
    };
  }, [taskId, projectId, reload]);

  const action = load.state === "ready" ? panelAction(load.approval, { userId, canWrite }, decision) : "none";

  const submit = async () => {
    if (load.state !== "ready") throw new Error(translate("taskApproval.waitReview"));
    const shown = load.approval;
    if (action === "changes" && !note.trim()) throw new Error(translate("taskApproval.noteRequired"));
    if (action === "none" || action === "request") {
      if (action === "none" && !(approvalIsOn(shown) && canWrite && inBacklog(shown))) return;
      await requestTaskApproval(taskId);
    } else {
      // The editor saved the content just before: a change it made raised
      // the version, and the decision is on what the approver saw and saved.
      const fresh = await readTaskApproval(taskId);
      await reviewTaskApproval(taskId, action, fresh.state?.version ?? 1, note);
    }
    setNote("");
    await reload();
    emitTasksChanged(projectId);
  };

  return { load, action, decision, setDecision, note, setNote, reload, submit };
}
