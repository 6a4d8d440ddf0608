// The persona's transcript: messages with their Markdown, citation links and
// sources, and the proposals an answer carries.
import { useEffect, useRef } from "react";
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
};

function Sources({ citations, onNavigate }: { citations: Citation[]; onNavigate(path: string): void }) {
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

export function Transcript({
  accountId,
  messages,
  busy,
  preview,
  progress,
  error,
  loading,
  onNavigate,
}: TranscriptProps) {
  const t = useTranslate();
  const end = useRef<HTMLLIElement>(null);
  useEffect(() => {
    // (newer browsers answer the scroll with a promise, which must not become the effect's cleanup)
    void end.current?.scrollIntoView?.({ block: "end" });
  }, [messages.length, preview]);
  return (
    <ol className="min-h-0 flex-1 space-y-2 overflow-y-auto px-3 py-2" aria-live="polite">
      {loading && messages.length === 0 ? (
        <li className="text-sm text-muted-foreground">{t("tobbin.loadingChat")}</li>
      ) : messages.length === 0 ? (
        <li className="text-sm text-muted-foreground">{t("tobbin.emptyHistory")}</li>
      ) : (
        messages.map((message) => (
          <Message key={message.id} accountId={accountId} message={message} onNavigate={onNavigate} />
        ))
      )}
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
      <li ref={end} aria-hidden />
    </ol>
  );
}
