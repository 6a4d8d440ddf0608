import { translate } from "@/platform/i18n/translator";
import { moveTaskOnBoard, saveTaskComment, type BoardColumnConfig } from "@/features/tasks";

export interface RejectArgs {
  accountId: string;
  task: { id: string; project_id: string };
  comment: string;
  config: BoardColumnConfig;
}

/**
 * Sends a reviewed task back to the agent queue with the reviewer's comment:
 * the comment is posted first, so the agent finds it on its next run.
 */
export async function rejectTask({ accountId, task, comment, config }: RejectArgs): Promise<void> {
  const text = comment.trim();
  if (!text) throw new Error(translate("tasks.rejectCommentRequired"));
  if (!config.queue) throw new Error(translate("account.missingColumnRole", { role: translate("account.roleQueue") }));
  const scope = { accountId, projectId: task.project_id, taskId: task.id };
  await saveTaskComment(scope, `${translate("tasks.rejectCommentPrefix")}\n\n${text}`);
  await moveTaskOnBoard({
    accountId,
    projectId: task.project_id,
    taskId: task.id,
    toColumn: config.queue,
    sortOrder: 0,
    siblingIds: null,
  });
}
