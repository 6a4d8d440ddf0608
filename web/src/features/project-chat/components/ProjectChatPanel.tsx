import { useEffect, useMemo, useRef, useState } from "react";
import { format } from "date-fns";
import { useAuth } from "@/features/auth";
import { useProjectMembers } from "@/features/project-members";
import { CommentText, MentionTextarea, type Mentionable } from "@/features/task-comments";
import { toast } from "@/features/toasts";
import { DictationButton } from "@/features/dictation";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  authorName,
  isEdited,
  isOptimistic,
  linkMentions,
  MESSAGE_MAX_LENGTH,
  mentionedUserIdsExcept,
  startsGroup,
  stripMention,
  type ProjectMessage,
} from "../model/messages";
import { useProjectChat } from "../model/useProjectChat";

export interface ProjectChatPanelProps {
  projectId: string;
  projectName: string;
  targetMessageId?: string;
  onInvalidTargetMessage?(id: string): void;
  onClose(): void;
  layout?: "sidebar" | "modal";
  canWrite?: boolean;
}

/** The team chat of a project beside its board or page, or as a dialog on narrow screens. */
export function ProjectChatPanel(props: ProjectChatPanelProps) {
  const { projectId, projectName, targetMessageId, onInvalidTargetMessage, onClose } = props;
  const { layout = "sidebar", canWrite = true } = props;
  const t = useTranslate();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const chat = useProjectChat(projectId);
  const { members } = useProjectMembers(projectId, userId);
  const mentionable: Mentionable[] = useMemo(
    () =>
      members.map((member) => ({
        userId: member.user_id,
        label: member.profile.full_name?.trim() || member.profile.email || member.user_id,
      })),
    [members],
  );
  const nameOf = (id: string) => mentionable.find((member) => member.userId === id)?.label;
  const list = useRef<HTMLOListElement>(null);
  const reportedTarget = useRef<string | null>(null);

  useEffect(() => {
    list.current?.lastElementChild?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [chat.messages]);
  useEffect(() => {
    if (!targetMessageId || chat.loading || reportedTarget.current === targetMessageId) return;
    reportedTarget.current = targetMessageId;
    const target = list.current?.querySelector(`[data-message-id="${CSS.escape(targetMessageId)}"]`);
    if (target) target.scrollIntoView?.({ behavior: "smooth", block: "center" });
    else onInvalidTargetMessage?.(targetMessageId);
  }, [targetMessageId, chat.loading, chat.messages, onInvalidTargetMessage]);

  const frame =
    layout === "modal"
      ? "fixed inset-4 z-50 flex flex-col rounded-lg border bg-card shadow-lg"
      : "flex h-full w-96 flex-col border-l bg-card";
  return (
    <section className={frame} aria-label={t("projects.chatTitle")}>
      <header className="flex items-start justify-between gap-2 border-b p-3">
        <div>
          <h2 className="text-sm font-semibold">{t("projects.chatTitle")}</h2>
          <p className="text-xs text-muted-foreground">{t("projects.chatMembers", { name: projectName })}</p>
        </div>
        <Button type="button" variant="ghost" size="sm" onClick={onClose}>
          {t("projects.chatClose")}
        </Button>
      </header>
      {chat.error ? <p className="p-3 text-sm text-destructive">{chat.error}</p> : null}
      {chat.loading && chat.messages.length === 0 ? (
        <ul className="flex flex-col gap-2 p-3" aria-busy="true">
          {[0, 1, 2, 3].map((row) => (
            <li key={row} className="h-8 animate-pulse rounded bg-muted" />
          ))}
        </ul>
      ) : chat.messages.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-1 p-6 text-center">
          <p className="text-sm font-medium">{t("dashboard.noMessages")}</p>
          <p className="text-xs text-muted-foreground">{t("projects.chatEmptyBody")}</p>
        </div>
      ) : (
        <ol ref={list} className="flex flex-1 flex-col gap-1 overflow-y-auto p-3">
          {chat.messages.map((message, index) => (
            <MessageItem
              key={message.id}
              message={message}
              first={startsGroup(chat.messages, index)}
              own={message.user_id === userId}
              targeted={message.id === targetMessageId}
              chat={chat}
              members={mentionable}
              nameOf={nameOf}
            />
          ))}
        </ol>
      )}
      {canWrite ? (
        <Composer chat={chat} members={mentionable} userId={userId} />
      ) : (
        <p className="border-t p-3 text-xs text-muted-foreground">{t("projects.chatNoPermission")}</p>
      )}
    </section>
  );
}

type Chat = ReturnType<typeof useProjectChat>;

function Composer({ chat, members, userId }: { chat: Chat; members: Mentionable[]; userId: string | null }) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [listening, setListening] = useState(false);
  // Sending stops dictation: it is turned off while the box is emptied, then on again.
  const [dictationOff, setDictationOff] = useState(false);
  const send = async () => {
    if (!userId) return;
    const content = stripMention(text, userId);
    if (!content.trim()) return;
    setDictationOff(true);
    setText("");
    try {
      await chat.sendMessage(content, mentionedUserIdsExcept(content, userId));
    } catch {
      setText((current) => (current === "" ? text : current));
      toast.error(t("projects.messageSendError"));
    } finally {
      setDictationOff(false);
    }
  };
  return (
    <footer className="flex flex-col gap-1 border-t p-3">
      <div className="flex items-end gap-2">
        <MentionTextarea
          value={text}
          onChange={setText}
          members={members}
          authorId={userId}
          label={t("projects.chatComposerLabel")}
          placeholder={t(listening ? "tasks.listening" : "projects.chatPlaceholder")}
          maxLength={MESSAGE_MAX_LENGTH}
          rows={2}
          onSubmit={() => void send()}
        />
        <DictationButton
          value={text}
          onChange={(dictated) => setText(dictated.slice(0, MESSAGE_MAX_LENGTH))}
          disabled={dictationOff}
          onListeningChange={setListening}
        />
        <Button type="button" size="sm" disabled={!text.trim()} onClick={() => void send()}>
          {t("projects.chatSend")}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">{t("projects.chatHint")}</p>
    </footer>
  );
}

interface MessageItemProps {
  message: ProjectMessage;
  first: boolean;
  own: boolean;
  targeted: boolean;
  chat: Chat;
  members: Mentionable[];
  nameOf(userId: string): string | undefined;
}

function MessageItem({ message, first, own, targeted, chat, members, nameOf }: MessageItemProps) {
  const t = useTranslate();
  const [draft, setDraft] = useState<string | null>(null);
  const edited = isEdited(message);
  const busy = isOptimistic(message) || chat.updatingId === message.id || chat.deletingId === message.id;
  const save = async () => {
    if (draft === null || !message.user_id) return;
    try {
      await chat.editMessage(message.id, draft, mentionedUserIdsExcept(draft, message.user_id));
      setDraft(null);
      toast.success(t("projects.chatMessageUpdated"));
    } catch {
      toast.error(t("projects.chatEditError"));
    }
  };
  const remove = async () => {
    try {
      await chat.deleteMessage(message.id);
      toast.success(t("projects.chatMessageDeleted"));
    } catch {
      toast.error(t("projects.chatDeleteError"));
    }
  };
  return (
    <li
      data-message-id={message.id}
      data-targeted={targeted || undefined}
      className={`flex flex-col ${own ? "items-end" : "items-start"} ${first ? "mt-2" : ""}`}
    >
      {first ? (
        <div className="flex items-center gap-2 text-xs text-muted-foreground">
          <Avatar message={message} />
          <span className="font-medium text-foreground">{authorName(message.profile)}</span>
          <span>
            {format(new Date(message.created_at), "HH:mm")}
            {edited ? ` · ${t("common.edited")}` : ""}
          </span>
        </div>
      ) : null}
      <div
        className={`max-w-[85%] rounded-lg px-3 py-2 ${own ? "bg-primary/10" : "bg-muted"} ${
          targeted ? "outline outline-2 outline-primary" : ""
        }`}
      >
        {draft !== null ? (
          <MentionTextarea
            value={draft}
            onChange={setDraft}
            members={members}
            authorId={message.user_id}
            label={t("projects.chatEditLabel")}
            placeholder={t("projects.chatPlaceholder")}
            maxLength={MESSAGE_MAX_LENGTH}
            rows={2}
            onSubmit={() => void save()}
            onCancel={() => setDraft(null)}
            disabled={busy}
          />
        ) : (
          <CommentText content={message.content} nameOf={nameOf} />
        )}
      </div>
      {!first && edited ? <span className="text-xs text-muted-foreground">{t("common.edited")}</span> : null}
      {own && draft === null ? (
        <div className="flex gap-1">
          <Button
            type="button"
            variant="ghost"
            size="sm"
            disabled={busy}
            onClick={() => setDraft(linkMentions(message.content, nameOf))}
          >
            {t("projects.chatEdit")}
          </Button>
          <Button type="button" variant="ghost" size="sm" disabled={busy} onClick={() => void remove()}>
            {t("projects.chatDelete")}
          </Button>
        </div>
      ) : null}
    </li>
  );
}

function Avatar({ message }: { message: ProjectMessage }) {
  const name = authorName(message.profile);
  if (message.profile.avatar?.startsWith("http") || message.profile.avatar?.startsWith("data:image/")) {
    return <img src={message.profile.avatar} alt="" className="h-6 w-6 rounded-full" />;
  }
  return (
    <span className="flex h-6 w-6 items-center justify-center rounded-full bg-muted text-[10px] font-semibold">
      {(name[0] ?? "?").toUpperCase()}
    </span>
  );
}
