import { useCallback, useMemo } from "react";
import { useNavigate, useParams } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { useProjectMembers } from "@/features/project-members";
import { TaskCollaborationPanel } from "@/features/task-comments";
import { columnTitle, useAccountColumns } from "@/features/tasks";
import { useAccountTags } from "../model/useAccountTags";
import { useTaskDetail } from "../model/useTaskDetail";
import { TaskEditor } from "./TaskEditor";

/**
 * A task on a page of its own, at /projects/<project id>/tasks/<task id>:
 * its full form beside its comments, attachments and history.
 */
export function TaskDetailPage() {
  const { id: projectId, taskId } = useParams();
  if (!projectId || !taskId) return null;
  return <TaskDetail key={taskId} projectId={projectId} taskId={taskId} />;
}

function TaskDetail({ projectId, taskId }: { projectId: string; taskId: string }) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { currentAccount, profile, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const columns = useAccountColumns();
  const members = useProjectMembers(projectId, userId);
  const tags = useAccountTags(accountId);
  const { loaded, reload } = useTaskDetail(accountId, projectId, taskId);
  const titleOf = useCallback(
    (key: string) => {
      const found = columnTitle(key, columns.defs);
      return "title" in found ? found.title : translate(found.titleKey);
    },
    [columns.defs],
  );
  const people = useMemo(
    () =>
      members.members.map((member) => ({
        user_id: member.user_id,
        full_name: member.profile.full_name,
        email: member.profile.email,
      })),
    [members.members],
  );

  if (!accountId || !user) return null;
  if (loaded.state === "loading") return <p className="p-4 text-sm text-muted-foreground">{t("common.loading")}</p>;
  if (loaded.state === "failed")
    return (
      <p role="alert" className="p-4 text-sm text-destructive">
        {loaded.message}
      </p>
    );
  const { data } = loaded;
  const me = {
    id: user.id,
    email: profile?.email ?? user.email ?? null,
    full_name: profile?.full_name ?? null,
    avatar: profile?.avatar ?? null,
  };
  return (
    <div className="mx-auto grid w-full max-w-6xl gap-6 p-4 lg:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
      <div className="flex flex-col gap-4">
        <header>
          <h1 className="text-lg font-semibold">{t("tasks.editTask")}</h1>
          <p className="text-sm text-muted-foreground" data-testid="task-detail-heading">
            {data.task.task_number ? `#${data.task.task_number} · ` : ""}
            {data.task.name}
          </p>
        </header>
        <TaskEditor
          data={data}
          scope={{
            accountId,
            config: columns.agentMap,
            columns: columns.defs,
            gitUser: resolveProjectGitIdentity(projectId, profile, user),
            submitApproval: async () => undefined,
          }}
          context={{
            columns: columns.defs,
            columnTitle: titleOf,
            people,
            tags: tags.tags,
            createTag: tags.addTag,
            statusLocked: false,
            disabled: false,
          }}
          onSaved={reload}
          onGone={() => void navigate(`/projects/${projectId}`)}
        />
      </div>
      <aside className="flex flex-col gap-2">
        <TaskCollaborationPanel scope={{ accountId, projectId, taskId }} me={me} columnTitle={titleOf} />
      </aside>
    </div>
  );
}
