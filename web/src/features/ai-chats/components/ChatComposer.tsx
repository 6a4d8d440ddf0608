import { useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { DictationButton } from "@/features/dictation";
import { MentionTextarea, type Mentionable } from "@/features/task-comments";
import { chatAgentMode, type ChatAgentMode } from "@/features/tasks";
import { Button } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";

const MODES: readonly ChatAgentMode[] = ["ask", "agent"];
const MESSAGE_MAX_LENGTH = 20_000;

export interface ChatComposerProps {
  /** Why nothing can be written in the mode, shown as the placeholder; null when writing is open. */
  blockedReason(mode: ChatAgentMode): string | null;
  /** Whether a turn of the mode runs now: the composer waits for it. */
  isBusy(mode: ChatAgentMode): boolean;
  placeholder(mode: ChatAgentMode, mentions: boolean): string;
  /** The agents "@" offers; empty where mentions are not offered. */
  mentionable: readonly Mentionable[];
  onSend(text: string, mode: ChatAgentMode): void;
}

/** The text box under a chat, with agent mentions, dictation and the ask / agent switch; Ctrl or Cmd+Enter sends. */
export function ChatComposer({ blockedReason, isBusy, placeholder, mentionable, onSend }: ChatComposerProps) {
  const t = useTranslate();
  const [mode, setMode] = usePersistedSetting(chatAgentMode);
  const [text, setText] = useState("");
  const [listening, setListening] = useState(false);
  const blocked = blockedReason(mode);
  const locked = blocked !== null || isBusy(mode);
  const mentions = mentionable.length > 0;
  const send = () => {
    const message = text.trim();
    if (!message || locked) return;
    onSend(message, mode);
    setText("");
  };
  const onModeKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    setMode(mode === "ask" ? "agent" : "ask");
  };
  const shownPlaceholder = listening ? translate("tasks.listening") : (blocked ?? placeholder(mode, mentions));
  return (
    <div className="flex flex-col gap-2 border-t p-2">
      <div role="radiogroup" aria-label={t("aiChats.modeLabel")} className="flex gap-1" onKeyDown={onModeKey}>
        {MODES.map((entry) => (
          <button
            key={entry}
            type="button"
            role="radio"
            aria-checked={mode === entry}
            tabIndex={mode === entry ? 0 : -1}
            className={mergeClassNames(
              "rounded-md px-2 py-0.5 text-xs",
              mode === entry ? "bg-secondary font-medium" : "text-muted-foreground hover:bg-accent",
            )}
            onClick={() => setMode(entry)}
          >
            {t(entry === "ask" ? "aiChats.modeAsk" : "aiChats.modeAgent")}
          </button>
        ))}
      </div>
      <MentionTextarea
        label={t("aiChats.composerLabel")}
        value={text}
        onChange={setText}
        members={mentionable}
        authorId={null}
        placeholder={shownPlaceholder}
        maxLength={MESSAGE_MAX_LENGTH}
        disabled={blocked !== null}
        submitKey="mod-enter"
        onSubmit={send}
      />
      <div className="flex items-center justify-between gap-2">
        <DictationButton
          value={text}
          onChange={(dictated) => setText(dictated.slice(0, MESSAGE_MAX_LENGTH))}
          disabled={blocked !== null}
          onListeningChange={setListening}
        />
        <Button type="button" size="sm" className="ml-auto" disabled={locked || !text.trim()} onClick={send}>
          {t("aiChats.send")}
        </Button>
      </div>
    </div>
  );
}
