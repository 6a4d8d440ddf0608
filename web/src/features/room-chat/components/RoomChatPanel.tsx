// The chat panel of a room: who is connected, the messages of this page's
// life with their days, the agents answering, reactions and the composer.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { MessageCircle, Send, SmilePlus, X } from "lucide-react";
import { DictationButton } from "@/features/dictation";
import { useTranslate } from "@/platform/i18n/locale";
import type { ChatMessage } from "../model/chatStore";
import { chatMarkdownHtml } from "../model/chatMarkdown";
import { OFFICE_REACTIONS, QUICK_REACTIONS, reactionById, type ReactionId } from "../model/reactions";
import type { RoomChat } from "../model/useRoomChat";

// The timeline shows the latest messages; older ones come a page at a time.
export const TIMELINE_PAGE = 50;

const dayKey = (at: number) => new Date(at).toDateString();

function dayLabel(at: number, today: string): string {
  if (dayKey(at) === dayKey(Date.now())) return today;
  return new Intl.DateTimeFormat("it-IT", { weekday: "long", day: "numeric", month: "long", year: "numeric" }).format(
    new Date(at),
  );
}

const timeOf = (at: number) =>
  new Intl.DateTimeFormat("it-IT", { hour: "2-digit", minute: "2-digit" }).format(new Date(at));

export type RoomChatPanelProps = {
  chat: RoomChat;
  /** The one other person this chat is with (an agent's card), else the whole room. */
  recipientName?: string;
  onClose: () => void;
};

export function RoomChatPanel({ chat, recipientName, onClose }: RoomChatPanelProps) {
  const t = useTranslate();
  const log = useRef<HTMLDivElement>(null);
  const [picker, setPicker] = useState(false);
  const [shownCount, setShownCount] = useState(TIMELINE_PAGE);
  const count = chat.connected.length;
  const hidden = Math.max(0, chat.messages.length - shownCount);
  const shown = chat.messages.slice(hidden);

  useEffect(() => {
    chat.markRead();
    const onVisible = () => document.visibilityState === "visible" && chat.markRead();
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [chat.markRead, chat.messages.length]);
  const latestKey = chat.messages.length ? chat.messages[chat.messages.length - 1].id : "";
  useEffect(() => {
    log.current?.scrollTo({ top: log.current.scrollHeight });
  }, [chat.messages.length, latestKey]);
  useEffect(() => () => chat.stopTyping(), [chat.stopTyping]);

  const nameOf = (message: ChatMessage) =>
    message.senderId === chat.selfId
      ? t("roomChat.you")
      : (chat.names.get(message.senderId) ?? t("roomChat.colleague"));
  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    chat.send();
  };
  const react = (id: ReactionId) => {
    chat.sendReaction(id);
    setPicker(false);
  };

  return (
    <section
      className="flex h-full max-h-[70vh] w-80 flex-col rounded-xl bg-white text-slate-800 shadow-xl"
      data-testid="room-chat-panel"
      aria-label={recipientName ? t("roomChat.chatWith", { name: recipientName }) : t("roomChat.roomChat")}
    >
      <header className="flex items-center gap-2 border-b px-3 py-2">
        <MessageCircle className="h-4 w-4" aria-hidden />
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-sm font-semibold">
            {recipientName ? t("roomChat.chatWith", { name: recipientName }) : t("roomChat.roomChat")}
          </h2>
          <p className="flex items-center gap-1 text-xs text-slate-500" data-testid="room-chat-connected">
            <span className={`h-2 w-2 rounded-full ${count > 0 ? "bg-emerald-500" : "bg-slate-300"}`} aria-hidden />
            {count === 1 ? t("roomChat.connectedOne", { count }) : t("roomChat.connectedMany", { count })}
          </p>
        </div>
        <button type="button" aria-label={t("roomChat.close")} onClick={onClose}>
          <X className="h-4 w-4" />
        </button>
      </header>
      <p className="px-3 py-1 text-[11px] text-slate-500">
        {recipientName ? t("roomChat.visibleToRoom") : t("roomChat.visibleHere")} · {t("roomChat.temporaryHistory")}
      </p>
      <div
        ref={log}
        role="log"
        aria-live="polite"
        aria-label={t("roomChat.timeline")}
        className="min-h-32 flex-1 overflow-y-auto px-3 py-2"
      >
        {hidden > 0 ? (
          <button
            type="button"
            className="mb-2 w-full text-center text-xs text-sky-700 underline"
            onClick={() => setShownCount(shownCount + TIMELINE_PAGE)}
          >
            {t("roomChat.earlier")}
          </button>
        ) : null}
        {chat.messages.length === 0 ? (
          <div className="py-6 text-center text-sm">
            <p className="font-medium">{t("roomChat.emptyTitle")}</p>
            <p className="text-slate-500">{t("roomChat.emptyBody")}</p>
          </div>
        ) : (
          shown.map((message, index) => {
            const own = message.senderId === chat.selfId;
            const newDay = index === 0 || dayKey(shown[index - 1].at) !== dayKey(message.at);
            return (
              <div key={`${message.senderId}:${message.id}`}>
                {newDay ? (
                  <p className="my-2 text-center text-[11px] uppercase text-slate-400">
                    {dayLabel(message.at, t("roomChat.today"))}
                  </p>
                ) : null}
                <article className={`mb-2 flex gap-2 ${own ? "flex-row-reverse" : ""}`} data-testid="room-chat-message">
                  {!own ? (
                    <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-slate-600 text-[11px] text-white">
                      {nameOf(message).slice(0, 1).toUpperCase()}
                    </span>
                  ) : null}
                  <div className={`max-w-[85%] rounded-lg px-2 py-1 ${own ? "bg-sky-100" : "bg-slate-100"}`}>
                    <p className="text-[11px] text-slate-500">
                      <span className="font-medium">{nameOf(message)}</span> {timeOf(message.at)}
                    </p>
                    {message.reaction ? (
                      <p className="text-2xl" title={t(`roomChat.reactions.${message.reaction}`)}>
                        {reactionById(message.reaction)?.emoji}
                      </p>
                    ) : (
                      <div
                        className="room-chat-text text-sm break-words"
                        dangerouslySetInnerHTML={{ __html: chatMarkdownHtml(message.text) }}
                      />
                    )}
                  </div>
                </article>
              </div>
            );
          })
        )}
      </div>
      {chat.thinking.length > 0 ? (
        <p className="px-3 text-xs text-slate-500" role="status">
          {t("roomChat.agentsTyping", {
            names: chat.thinking.map((id) => chat.names.get(id) ?? t("roomChat.agent")).join(", "),
          })}
          <span className="room-chat-dots">•••</span>
        </p>
      ) : null}
      {!chat.supported ? (
        <p className="px-3 text-xs text-amber-700" role="status">
          {t("roomChat.unsupported")}
        </p>
      ) : null}
      {chat.error ? (
        <p className="px-3 text-xs text-rose-700" role="alert" data-testid="room-chat-error">
          {chat.error}
        </p>
      ) : null}
      <footer className="border-t px-3 py-2">
        <div className="mb-1 flex items-center gap-1" role="group" aria-label={t("roomChat.quickReactions")}>
          {QUICK_REACTIONS.map((id) => (
            <button
              key={id}
              type="button"
              className="rounded px-1 text-lg hover:bg-slate-100"
              aria-label={t(`roomChat.reactions.${id}`)}
              onClick={() => react(id)}
            >
              {reactionById(id)?.emoji}
            </button>
          ))}
          <button
            type="button"
            className="ml-auto rounded p-1 hover:bg-slate-100"
            aria-label={t("roomChat.allReactions")}
            aria-expanded={picker}
            onClick={() => setPicker(!picker)}
          >
            <SmilePlus className="h-4 w-4" />
          </button>
        </div>
        {picker ? (
          <div className="mb-1 grid grid-cols-5 gap-1" role="group" aria-label={t("roomChat.pickReaction")}>
            {OFFICE_REACTIONS.map((reaction) => (
              <button
                key={reaction.id}
                type="button"
                className="rounded text-lg hover:bg-slate-100"
                aria-label={t(`roomChat.reactions.${reaction.id}`)}
                onClick={() => react(reaction.id)}
              >
                {reaction.emoji}
              </button>
            ))}
          </div>
        ) : null}
        <form
          className="flex items-end gap-1"
          onSubmit={(event) => {
            event.preventDefault();
            chat.send();
          }}
        >
          <textarea
            rows={1}
            className="min-h-8 flex-1 resize-none rounded border px-2 py-1 text-sm"
            placeholder={recipientName ? t("roomChat.writeTo", { name: recipientName }) : t("roomChat.writeInRoom")}
            maxLength={1000}
            value={chat.draft}
            onChange={(event) => chat.changeDraft(event.target.value)}
            onKeyDown={onKey}
          />
          <DictationButton value={chat.draft} onChange={(dictated) => chat.changeDraft(dictated)} />
          <button
            type="submit"
            className="rounded bg-slate-800 p-2 text-white disabled:opacity-50"
            aria-label={t("roomChat.sendMessage")}
            disabled={!chat.draft.trim()}
          >
            <Send className="h-4 w-4" />
          </button>
        </form>
        <p className="mt-1 text-[10px] text-slate-400">{t("roomChat.hint")}</p>
      </footer>
    </section>
  );
}
