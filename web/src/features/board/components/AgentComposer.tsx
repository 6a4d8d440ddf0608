import { useState } from "react";
import { SendHorizontal } from "lucide-react";
import { chatAgentMode, type ChatAgentMode } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Button } from "@/ui/kit";
import { SegmentTabs } from "./SegmentTabs";

/** Where the message's work would run, which decides whether one can be written now. */
export type ComposerState = "local" | "remote" | "no-folder";

/**
 * The task chat's send box: a message to the task's agent, sent with Ctrl or
 * Cmd+Enter or the button, in the chosen mode: Ask (an answer, nothing
 * changed) or Agent (the agent works on the task).
 */
export function AgentComposer({
  state,
  busy,
  askBusy,
  onSend,
}: {
  state: ComposerState;
  /** The task's agent works now: a new agent message waits for it. */
  busy: boolean;
  /** A question to the project's agent is being answered: a new one waits for it. */
  askBusy: boolean;
  onSend(message: string, mode: ChatAgentMode): void;
}) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [mode, setMode] = usePersistedSetting(chatAgentMode);
  const disabled = state === "no-folder";
  const locked = mode === "ask" ? askBusy : busy;
  const placeholder =
    state === "no-folder"
      ? t("workspace.connectFolderFirst")
      : state === "remote"
        ? t("workspace.taskRunsOnComputerPlaceholder")
        : mode === "ask"
          ? t("workspace.askPlaceholder")
          : t("workspace.taskPlaceholder");
  const submit = () => {
    const message = text.trim();
    if (!message || disabled || locked) return;
    setText("");
    onSend(message, mode);
  };
  return (
    <form
      className="flex flex-col gap-2 border-t p-3"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <SegmentTabs<ChatAgentMode>
        options={[
          { value: "ask", label: t("workspace.modeAsk") },
          { value: "agent", label: t("workspace.modeAgent") },
        ]}
        value={mode}
        onChange={setMode}
      />
      <div className="flex items-end gap-2">
        <textarea
          className="min-h-16 flex-1 resize-none rounded-md border bg-background p-2 text-sm"
          aria-label={t("workspace.agentMessage")}
          placeholder={placeholder}
          disabled={disabled}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
              event.preventDefault();
              submit();
            }
          }}
        />
        <Button type="submit" size="sm" disabled={disabled || locked || !text.trim()}>
          <SendHorizontal /> {t("workspace.sendToAgent")}
        </Button>
      </div>
    </form>
  );
}
