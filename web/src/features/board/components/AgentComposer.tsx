import { useState } from "react";
import { SendHorizontal } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";

/** Where the message's work would run, which decides whether one can be written now. */
export type ComposerState = "local" | "remote" | "no-folder";

/** The task chat's send box: a message to the task's agent, sent with Ctrl or Cmd+Enter or the button. */
export function AgentComposer({
  state,
  busy,
  onSend,
}: {
  state: ComposerState;
  /** The task's agent works now: a new message waits for it. */
  busy: boolean;
  onSend(message: string): void;
}) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const disabled = state === "no-folder";
  const placeholder =
    state === "no-folder"
      ? t("workspace.connectFolderFirst")
      : state === "remote"
        ? t("workspace.taskRunsOnComputerPlaceholder")
        : t("workspace.taskPlaceholder");
  const submit = () => {
    const message = text.trim();
    if (!message || disabled || busy) return;
    setText("");
    onSend(message);
  };
  return (
    <form
      className="flex items-end gap-2 border-t p-3"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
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
      <Button type="submit" size="sm" disabled={disabled || busy || !text.trim()}>
        <SendHorizontal /> {t("workspace.sendToAgent")}
      </Button>
    </form>
  );
}
