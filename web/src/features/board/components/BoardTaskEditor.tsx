import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { TaskEditorDialog } from "@/features/task-detail";
import { Button } from "@/ui/kit";
import type { BoardTask } from "../api";
import { useEditStep } from "../hooks/useEditStep";
import type { KanbanTask } from "../model/boardTasks";
import { ChecklistControl } from "./ChecklistControl";
import { RejectDialog } from "@/features/task-approvals";

export interface BoardTaskEditorProps {
  task: KanbanTask;
  /** The board's own archive and delete (family, git clean-up, undo); null without write permission. */
  onArchive: (() => void) | null;
  onDelete: (() => void) | null;
  /** The card's checklist verification; null when the task has no checklist. */
  onOpenChecklist: (() => void) | null;
  canVerify: boolean;
  /** Sends the task back to its agent with the reviewer's comment; null outside the review column. */
  onReject: ((comment: string) => Promise<void>) | null;
  /** A save went through: the task before it, for the undo history; answers the task as stored now. */
  onSaved(before: BoardTask): Promise<BoardTask | null>;
  /** The comment the page was opened at, shown in the editor's comments. */
  targetCommentId?: string | null;
  onTargetCommentMissing?(): void;
  onClose(): void;
}

/** The task editor opened from a card, with the board's actions in its footer. */
export function BoardTaskEditor(props: BoardTaskEditorProps) {
  const t = useTranslate();
  const { task, onReject } = props;
  const [rejecting, setRejecting] = useState(false);
  const saved = useEditStep(task, props.onSaved);
  const footer = (
    <>
      {props.onOpenChecklist ? (
        <ChecklistControl task={task} canVerify={props.canVerify} onOpen={props.onOpenChecklist} />
      ) : null}
      {onReject ? (
        <Button type="button" variant="outline" onClick={() => setRejecting(true)}>
          {t("tasks.reject")}
        </Button>
      ) : null}
    </>
  );
  return (
    <>
      <TaskEditorDialog
        projectId={task.project_id}
        taskId={task.id}
        host={{
          archive: props.onArchive ?? undefined,
          remove: props.onDelete ?? undefined,
          footer,
          saved,
        }}
        targetCommentId={props.targetCommentId}
        onTargetCommentMissing={props.onTargetCommentMissing}
        onClose={props.onClose}
      />
      {rejecting && onReject ? <RejectDialog onReject={onReject} onClose={() => setRejecting(false)} /> : null}
    </>
  );
}
