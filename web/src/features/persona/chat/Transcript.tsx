// The persona's transcript: messages with their Markdown, citation links and
// sources, and the proposals an answer carries.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import type { ChatMessage } from "./conversation";
import { visibleCitations, type Citation } from "./answerMarkup";
import { PersonaMarkdown } from "./PersonaMarkdown";
import { MessageActions } from "./MessageActions";

export type TranscriptProps = {
  accountId: string;
  messages: ChatMessage[];
  busy: boolean;
  preview: string;
  progress: string | null;
  error: string | null;
  loading: boolean;
  onNavigate(path: string): void;
  /** Shown above the messages, scrolling with them. */
  introduction?: ReactNode;
  /** Shown instead of the empty history. */
  emptyState?: ReactNode;
  /** Shown after the messages (the card of a task being described); an empty chat then shows no empty state. */
  trailer?: ReactNode;
};

export function Sources({ citations, onNavigate }: { citations: Citation[]; onNavigate(path: string): void }) {
  const t = useTranslate();
  const shown = visibleCitations(citations);
  if (!shown.length) return null;
  return (
    <details className="mt-1 text-xs">
      <summary className="cursor-pointer">{t("tobbin.sources", { count: shown.length })}</summary>
      <ul className="mt-1 space-y-0.5">
        {shown.map((citation) => (
          <li key={citation.id}>
            <a
              href={citation.href}
              className="underline"
              onClick={(event) => {
                event.preventDefault();
                onNavigate(citation.href);
              }}
            >
              {citation.title}
            </a>
          </li>
        ))}
      </ul>
    </details>
  );
}

function Message({
  accountId,
  message,
  onNavigate,
}: {
  accountId: string;
  message: ChatMessage;
  onNavigate(path: string): void;
}) {
  const t = useTranslate();
  const mine = message.role === "user";
  return (
    <li
      data-role={message.role}
      aria-label={mine ? t("tobbin.yourMessage") : t("tobbin.tobbinMessage")}
      className={
        mine
          ? "ml-8 whitespace-pre-wrap rounded-lg bg-primary px-3 py-2 text-sm text-primary-foreground"
          : "mr-8 rounded-lg bg-muted px-3 py-2 text-sm"
      }
    >
      {mine ? (
        message.text
      ) : (
        <>
          <PersonaMarkdown text={message.text} citations={message.citations} onNavigate={onNavigate} />
          <Sources citations={message.citations} onNavigate={onNavigate} />
          <MessageActions accountId={accountId} message={message} onNavigate={onNavigate} />
        </>
      )}
    </li>
  );
}

/** How close to the bottom the reader must be for new content to scroll the list along. */
export const FOLLOW_DISTANCE_PX = 64;

export function nearBottom(list: Pick<HTMLElement, "scrollHeight" | "scrollTop" | "clientHeight">): boolean {
  return list.scrollHeight - list.scrollTop - list.clientHeight <= FOLLOW_DISTANCE_PX;
}

/**
 * Follows the newest content while the reader is near the bottom; otherwise
 * new content offers a jump to the end instead of moving the list.
 */
function useFollowNewest(content: unknown[]) {
  const list = useRef<HTMLOListElement>(null);
  const following = useRef(true);
  const [behind, setBehind] = useState(false);
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    if (following.current) element.scrollTop = element.scrollHeight;
    else setBehind(true);
  }, content);
  const onScroll = () => {
    const element = list.current;
    if (!element) return;
    following.current = nearBottom(element);
    if (following.current) setBehind(false);
  };
  const jump = () => {
    const element = list.current;
    if (!element) return;
    element.scrollTop = element.scrollHeight;
    following.current = true;
    setBehind(false);
  };
  return { list, onScroll, behind, jump };
}

export function Transcript({
  accountId,
  messages,
  busy,
  preview,
  progress,
  error,
  loading,
  onNavigate,
  introduction,
  emptyState,
  trailer,
}: TranscriptProps) {
  const t = useTranslate();
  const follow = useFollowNewest([messages.length, preview, progress, error, !!trailer]);
  return (
    <div className="relative flex min-h-0 flex-1 flex-col">
      <ol
        ref={follow.list}
        onScroll={follow.onScroll}
        className="min-h-0 flex-1 space-y-2 overflow-y-auto px-3 py-2"
        aria-live="polite"
      >
        {introduction ? <li>{introduction}</li> : null}
        {loading && messages.length === 0 ? (
          <li className="text-sm text-muted-foreground">{t("tobbin.loadingChat")}</li>
        ) : messages.length === 0 ? (
          trailer ? null : (
            <li className="text-sm text-muted-foreground">{emptyState ?? t("tobbin.emptyHistory")}</li>
          )
        ) : (
          messages.map((message) => (
            <Message key={message.id} accountId={accountId} message={message} onNavigate={onNavigate} />
          ))
        )}
        {trailer ? <li>{trailer}</li> : null}
        {busy && preview && (
          <li
            data-role="preview"
            aria-label={t("tobbin.answering")}
            className="mr-8 rounded-lg bg-muted px-3 py-2 text-sm"
          >
            <PersonaMarkdown text={preview} citations={[]} onNavigate={onNavigate} />
          </li>
        )}
        {busy && progress && <li className="mr-8 text-sm text-muted-foreground">{progress}</li>}
        {error && (
          <li role="alert" className="mr-8 text-sm text-destructive">
            {error}
          </li>
        )}
      </ol>
      {follow.behind ? (
        <button
          type="button"
          className="absolute bottom-2 left-1/2 -translate-x-1/2 rounded-full border bg-background px-3 py-1 text-xs shadow"
          onClick={follow.jump}
        >
          Ultimi messaggi
        </button>
      ) : null}
    </div>
  );
}
