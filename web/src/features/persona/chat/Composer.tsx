// The persona's composer: a question of at most 4000 characters, sent with
// Enter (Shift+Enter starts a new line), or the stop button while an answer
// runs. Outside the desktop application it is replaced by the notice that
// the chat needs it.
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
};

export function Composer({ conversation, draft, onDraft, label, placeholder, autoFocus }: ComposerProps) {
  const t = useTranslate();
  if (!conversation.desktop)
    return <p className="border-t p-3 text-sm text-muted-foreground">{t("tobbin.desktopChatRequired")}</p>;
  const send = () => {
    if (!draft.trim() || conversation.busy || conversation.clearing) return;
    const question = draft;
    onDraft("");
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
        placeholder={placeholder}
        className="min-h-10 flex-1 resize-none rounded-md border bg-background px-2 py-1 text-sm"
        rows={2}
        autoFocus={autoFocus}
        maxLength={MAX_QUESTION_LENGTH}
        disabled={conversation.busy || conversation.clearing}
        value={draft}
        onChange={(event) => onDraft(event.target.value.slice(0, MAX_QUESTION_LENGTH))}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            send();
          }
        }}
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
