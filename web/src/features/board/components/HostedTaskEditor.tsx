import type { BoardTask } from "../api";
import { TaskEditorDialog } from "@/features/task-detail";
import { useEditStep } from "../hooks/useEditStep";

/**
 * The editor of a stored task for a page that holds the task's board data:
 * its saves are recorded as undo steps, and archive and delete, when given,
 * are the page's own (family, git clean-up, undo).
 */
export function HostedTaskEditor(props: {
  task: BoardTask;
  record(before: BoardTask): Promise<BoardTask | null>;
  onArchive?: () => void;
  onDelete?: () => void;
  onClose(): void;
}) {
  const saved = useEditStep(props.task, props.record);
  return (
    <TaskEditorDialog
      projectId={props.task.project_id}
      taskId={props.task.id}
      host={{ saved, archive: props.onArchive, remove: props.onDelete }}
      onClose={props.onClose}
    />
  );
}
