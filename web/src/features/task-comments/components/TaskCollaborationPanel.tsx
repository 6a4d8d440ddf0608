import { useEffect, useMemo, useRef, useState } from "react";
import { TabStrip } from "@/ui/kit";
import { useTranslate } from "@/platform/i18n/locale";
import { AttachmentsTab, taskLevelAttachments, useTaskAttachments } from "@/features/task-attachments";
import { useProjectMembers } from "@/features/project-members";
import { draftOfComment, LessonEditorDialog } from "@/features/project-memory";
import { toast } from "@/features/toasts";
import type { CommentAuthor, TaskScope } from "@/features/tasks";
import { useTaskActivity } from "../model/useTaskActivity";
import { useTaskComments } from "../model/useTaskComments";
import { ActivityTab } from "./ActivityTab";
import { CommentsTab } from "./CommentsTab";

export type CollaborationTab = "comments" | "attachments" | "activity";
const ALL_TABS: CollaborationTab[] = ["comments", "attachments", "activity"];
const LABELS: Record<CollaborationTab, string> = {
  comments: "tasks.comments",
  attachments: "tasks.attachments",
  activity: "tasks.history",
};

interface TaskCollaborationPanelProps {
  scope: TaskScope;
  me: CommentAuthor | null;
  tabs?: CollaborationTab[];
  readOnly?: boolean;
  columnTitle?: (key: string) => string | undefined;
  /** A comment to open the panel at (from a notification); older pages are read until it shows. */
  targetCommentId?: string | null;
  /** The targeted comment is not among the task's comments. */
  onTargetMissing?(): void;
  /** The task's name, which a lesson taken from one of its comments names as its origin. */
  taskName?: string;
}

/** Comments, attachments and history of one task, as tabs. */
export function TaskCollaborationPanel({
  scope,
  me,
  tabs = ALL_TABS,
  readOnly = false,
  columnTitle = () => undefined,
  targetCommentId = null,
  onTargetMissing,
  taskName = "",
}: TaskCollaborationPanelProps) {
  const t = useTranslate();
  const [remembering, setRemembering] = useState<{ id: string; content: string } | null>(null);
  const [active, setActive] = useState<CollaborationTab>(targetCommentId ? "comments" : tabs[0]);
  const currentUserId = me?.id ?? null;
  const attachments = useTaskAttachments(scope, currentUserId);
  const comments = useTaskComments(scope, me, attachments.uploadAttachment);
  const activity = useTaskActivity(scope);
  const shownTarget = useCommentTarget(comments.ensureCommentLoaded, targetCommentId, onTargetMissing);
  useEffect(() => {
    if (targetCommentId) setActive("comments");
  }, [targetCommentId]);
  const members = useProjectMembers(scope.projectId, currentUserId);
  const mentionable = useMemo(
    () =>
      members.members.map((member) => ({
        userId: member.user_id,
        label: member.profile.full_name || member.profile.email || member.user_id,
      })),
    [members.members],
  );
  const names = useMemo(
    () => ({
      person: (userId: string | null | undefined) => mentionable.find((member) => member.userId === userId)?.label,
      columnTitle: (key: string | null | undefined) => (key ? columnTitle(key) : undefined),
      projectName: () => undefined,
    }),
    [mentionable, columnTitle],
  );
  const counts: Record<CollaborationTab, number> = {
    comments: comments.comments.length,
    attachments: taskLevelAttachments(attachments.attachments).length,
    activity: activity.events.length,
  };

  return (
    <div className="flex flex-col gap-3">
      <TabStrip
        tabs={tabs}
        active={active}
        label={(tab) => `${t(LABELS[tab])}${counts[tab] > 0 ? ` (${counts[tab]})` : ""}`}
        onChange={setActive}
      />
      <div role="tabpanel">
        {active === "comments" ? (
          <CommentsTab
            state={comments}
            members={mentionable}
            attachments={attachments.attachments}
            currentUserId={currentUserId}
            readOnly={readOnly}
            targetId={shownTarget}
            onRemember={setRemembering}
          />
        ) : active === "attachments" ? (
          <AttachmentsTab state={attachments} currentUserId={currentUserId} readOnly={readOnly} />
        ) : (
          <ActivityTab state={activity} names={names} />
        )}
      </div>
      {remembering ? (
        <LessonEditorDialog
          projectId={scope.projectId}
          initial={draftOfComment(remembering.content, taskName)}
          current={null}
          source={{ taskId: scope.taskId, commentId: remembering.id }}
          onClose={() => setRemembering(null)}
          onSaved={() => {
            setRemembering(null);
            toast.success(t("learning.saved"));
          }}
        />
      ) : null}
    </div>
  );
}

/** The targeted comment once it is loaded; a target that is not there is told once. */
function useCommentTarget(
  ensureLoaded: (commentId: string) => Promise<boolean>,
  targetId: string | null,
  onMissing: (() => void) | undefined,
): string | null {
  const [found, setFound] = useState<string | null>(null);
  const latest = useRef({ ensureLoaded, onMissing });
  latest.current = { ensureLoaded, onMissing };
  useEffect(() => {
    setFound(null);
    if (!targetId) return;
    let live = true;
    void latest.current.ensureLoaded(targetId).then((present) => {
      if (!live) return;
      if (present) setFound(targetId);
      else latest.current.onMissing?.();
    });
    return () => {
      live = false;
    };
  }, [targetId]);
  return found;
}
