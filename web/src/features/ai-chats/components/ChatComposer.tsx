import { useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { chatAgentMode, type ChatAgentMode } from "@/features/tasks";
import { Button, Textarea } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";

const MODES: readonly ChatAgentMode[] = ["ask", "agent"];

export interface ChatComposerProps {
  /** Why nothing can be written in the mode, shown as the placeholder; null when writing is open. */
  blockedReason(mode: ChatAgentMode): string | null;
  /** Whether a turn of the mode runs now: the composer waits for it. */
  isBusy(mode: ChatAgentMode): boolean;
  placeholder(mode: ChatAgentMode): string;
  onSend(text: string, mode: ChatAgentMode): void;
}

/** The text box under a chat, with the ask / agent switch; Ctrl or Cmd+Enter sends. */
export function ChatComposer({ blockedReason, isBusy, placeholder, onSend }: ChatComposerProps) {
  const t = useTranslate();
  const [mode, setMode] = usePersistedSetting(chatAgentMode);
  const [text, setText] = useState("");
  const blocked = blockedReason(mode);
  const locked = blocked !== null || isBusy(mode);
  const send = () => {
    const message = text.trim();
    if (!message || locked) return;
    onSend(message, mode);
    setText("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      send();
    }
  };
  const onModeKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    setMode(mode === "ask" ? "agent" : "ask");
  };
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
      <Textarea
        aria-label={t("aiChats.composerLabel")}
        value={text}
        rows={3}
        disabled={blocked !== null}
        placeholder={blocked ?? placeholder(mode)}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="flex justify-end">
        <Button type="button" size="sm" disabled={locked || !text.trim()} onClick={send}>
          {t("aiChats.send")}
        </Button>
      </div>
    </div>
  );
}
