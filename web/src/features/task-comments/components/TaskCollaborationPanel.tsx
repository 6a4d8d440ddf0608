import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { AttachmentsTab, taskLevelAttachments, useTaskAttachments } from "@/features/task-attachments";
import { useProjectMembers } from "@/features/project-members";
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
}

/** Comments, attachments and history of one task, as tabs. */
export function TaskCollaborationPanel({
  scope,
  me,
  tabs = ALL_TABS,
  readOnly = false,
  columnTitle = () => undefined,
}: TaskCollaborationPanelProps) {
  const t = useTranslate();
  const [active, setActive] = useState<CollaborationTab>(tabs[0]);
  const buttons = useRef<Array<HTMLButtonElement | null>>([]);
  const currentUserId = me?.id ?? null;
  const attachments = useTaskAttachments(scope, currentUserId);
  const comments = useTaskComments(scope, me, attachments.uploadAttachment);
  const activity = useTaskActivity(scope);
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

  const onKeyDown = (event: KeyboardEvent) => {
    const index = tabs.indexOf(active);
    const next = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const wrapped = (next + tabs.length) % tabs.length;
    setActive(tabs[wrapped]);
    buttons.current[wrapped]?.focus();
  };

  return (
    <div className="flex flex-col gap-3">
      <div role="tablist" className="flex gap-2 border-b" onKeyDown={onKeyDown}>
        {tabs.map((tab, index) => (
          <button
            key={tab}
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            role="tab"
            aria-selected={tab === active}
            tabIndex={tab === active ? 0 : -1}
            className={tab === active ? "border-b-2 border-primary px-2 py-1 font-medium" : "px-2 py-1"}
            onClick={() => setActive(tab)}
          >
            {t(LABELS[tab])}
            {counts[tab] > 0 ? ` (${counts[tab]})` : ""}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        {active === "comments" ? (
          <CommentsTab
            state={comments}
            members={mentionable}
            attachments={attachments.attachments}
            currentUserId={currentUserId}
            readOnly={readOnly}
          />
        ) : active === "attachments" ? (
          <AttachmentsTab state={attachments} currentUserId={currentUserId} readOnly={readOnly} />
        ) : (
          <ActivityTab state={activity} names={names} />
        )}
      </div>
    </div>
  );
}
