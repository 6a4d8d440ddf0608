import { useParams } from "react-router";
import { useAuth } from "@/features/auth";
import { TaskCollaborationPanel } from "./TaskCollaborationPanel";

/**
 * A task's comments, attachments and history on a page of their own, at
 * /projects/<project id>/tasks/<task id>: the board and the task editor link here.
 */
export function TaskCollaborationPage() {
  const { id: projectId, taskId } = useParams();
  const { currentAccount, profile, user } = useAuth();
  const accountId = currentAccount?.id ?? profile?.current_account_id ?? null;
  if (!projectId || !taskId || !accountId || !user) return null;
  const me = {
    id: user.id,
    email: profile?.email ?? user.email ?? null,
    full_name: profile?.full_name ?? null,
    avatar: profile?.avatar ?? null,
  };
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-4">
      <TaskCollaborationPanel scope={{ accountId, projectId, taskId }} me={me} />
    </div>
  );
}
