// The persona's composer: a question of at most 4000 characters, sent with
// Enter (Shift+Enter starts a new line), or the stop button while an answer
// runs. Outside the desktop application it is replaced by the notice that
// the chat needs it. Dictated text goes into the draft, cut to the same limit.
import { useState, type RefObject } from "react";
import { DictationButton } from "@/features/dictation";
import { useTranslate } from "@/platform/i18n/locale";
import { MAX_QUESTION_LENGTH } from "./conversation";
import type { Conversation } from "./useConversation";

export type ComposerProps = {
  conversation: Conversation;
  draft: string;
  onDraft(draft: string): void;
  label: string;
  placeholder: string;
  autoFocus?: boolean;
  /** The question sent for a draft (task creation wraps it); the draft itself by default. */
  outgoing?(draft: string): string;
  onSent?(): void;
  onTextFocus?(): void;
  /** Escape in the text box (the panel closes the suggestions first). */
  onEscape?(event: React.KeyboardEvent): void;
  textareaRef?: RefObject<HTMLTextAreaElement | null>;
};

/** A draft as the composer keeps it: at most 4000 characters, however it was written. */
export const draftText = (text: string) => text.slice(0, MAX_QUESTION_LENGTH);

export function Composer({ conversation, draft, onDraft, label, placeholder, autoFocus, ...hooks }: ComposerProps) {
  const t = useTranslate();
  const [listening, setListening] = useState(false);
  if (!conversation.desktop)
    return <p className="border-t p-3 text-sm text-muted-foreground">{t("tobbin.desktopChatRequired")}</p>;
  const send = () => {
    if (!draft.trim() || conversation.busy || conversation.clearing) return;
    const question = hooks.outgoing ? hooks.outgoing(draft) : draft;
    onDraft("");
    hooks.onSent?.();
    void conversation.ask(question);
  };
  return (
    <form
      className="flex items-end gap-2 border-t p-2"
      onSubmit={(event) => {
        event.preventDefault();
        send();
      }}
    >
      <textarea
        aria-label={label}
        ref={hooks.textareaRef}
        placeholder={listening ? t("tobbin.listening") : placeholder}
        className="min-h-10 flex-1 resize-none rounded-md border bg-background px-2 py-1 text-sm"
        rows={2}
        autoFocus={autoFocus}
        maxLength={MAX_QUESTION_LENGTH}
        disabled={conversation.busy || conversation.clearing}
        value={draft}
        onChange={(event) => onDraft(draftText(event.target.value))}
        onFocus={hooks.onTextFocus}
        onClick={hooks.onTextFocus}
        onKeyDown={(event) => {
          if (event.key === "Escape") hooks.onEscape?.(event);
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            send();
          }
        }}
      />
      <DictationButton
        value={draft}
        onChange={(dictated) => onDraft(draftText(dictated))}
        disabled={conversation.busy || conversation.clearing}
        onListeningChange={setListening}
      />
      {conversation.busy ? (
        <button type="button" className="rounded-md border px-3 py-2 text-sm" onClick={conversation.stop}>
          {t("tobbin.stopReply")}
        </button>
      ) : (
        <button
          type="submit"
          className="rounded-md bg-primary px-3 py-2 text-sm text-primary-foreground disabled:opacity-50"
          disabled={!draft.trim() || conversation.clearing}
        >
          {t("tobbin.sendQuestion")}
        </button>
      )}
    </form>
  );
}
