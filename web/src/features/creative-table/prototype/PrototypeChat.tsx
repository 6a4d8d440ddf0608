import { useState } from "react";
import { X } from "lucide-react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import type { TableMessage } from "../model/sessionSnapshot";

export type ChatContext = { ref: string; title: string; blockId: string; note: string | null };
export type ChatMode = "ask" | "edit";

/** The text a question or a change request on a prototype version is sent with. */
export function prototypeChatText(
  t: (key: string, values?: Record<string, unknown>) => string,
  mode: ChatMode,
  version: number,
  context: ChatContext | null,
  body: string,
) {
  const section = context ? t("creativeTable.prototype.chatSection", { ref: context.ref, title: context.title }) : "";
  const key = mode === "ask" ? "creativeTable.prototype.chatAskMessage" : "creativeTable.prototype.chatEditMessage";
  return t(key, { version, section, body: body.trim() });
}

/** The replies to a prototype card, and a question or a change request on the version shown. */
export function PrototypeChat({
  messages,
  currentUserId,
  version,
  active,
  onReply,
  context,
  onClearContext,
}: {
  messages: readonly TableMessage[];
  currentUserId: string | null;
  version: number;
  active: boolean;
  onReply: (body: string) => Promise<void>;
  context: ChatContext | null;
  onClearContext: () => void;
}) {
  const { t } = useLocale();
  const [mode, setMode] = useState<ChatMode>("ask");
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const send = async () => {
    const sent = text;
    setError(null);
    try {
      await onReply(prototypeChatText(t, mode, version, context, sent));
      setText((current) => (current === sent ? "" : current));
      onClearContext();
    } catch (failure) {
      setError((failure as Error).message || t("creativeTable.viewer.requestFailed"));
    }
  };
  return (
    <aside className="flex w-80 shrink-0 flex-col border-l bg-background" data-testid="prototype-chat">
      <ol className="flex flex-1 flex-col gap-2 overflow-auto p-3 text-sm">
        {messages.map((message) => (
          <li
            key={message.id}
            className={`max-w-[90%] whitespace-pre-wrap rounded-md p-2 ${
              message.sender_user_id === currentUserId ? "self-end bg-primary/10" : "self-start bg-muted"
            }`}
          >
            {message.body}
          </li>
        ))}
      </ol>
      {active ? (
        <form
          className="flex flex-col gap-2 border-t p-3"
          onSubmit={(event) => {
            event.preventDefault();
            void send();
          }}
        >
          <div role="group" aria-label={t("creativeTable.prototype.chatMode")} className="flex gap-1">
            {(["ask", "edit"] as const).map((choice) => (
              <Button
                key={choice}
                type="button"
                size="sm"
                variant={mode === choice ? "default" : "outline"}
                aria-pressed={mode === choice}
                onClick={() => setMode(choice)}
              >
                {t(`creativeTable.prototype.${choice === "ask" ? "chatAsk" : "chatEdit"}`)}
              </Button>
            ))}
          </div>
          {context ? (
            <p className="flex items-center gap-1 rounded bg-muted px-2 py-1 text-xs">
              <span className="mr-auto">
                {context.ref} · {context.title}
              </span>
              <Button
                type="button"
                size="sm"
                variant="ghost"
                className="h-5 px-1"
                aria-label={t("creativeTable.prototype.clearContext")}
                onClick={onClearContext}
              >
                <X aria-hidden className="size-3" />
              </Button>
            </p>
          ) : null}
          <textarea
            aria-label={t("creativeTable.prototype.chatLabel", { version })}
            className="min-h-16 rounded-md border bg-background p-2 text-sm"
            maxLength={10000}
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
          <Button type="submit" size="sm" disabled={!text.trim()}>
            {t("creativeTable.text.send")}
          </Button>
          {error ? (
            <p role="alert" className="text-xs text-destructive">
              {error}
            </p>
          ) : null}
        </form>
      ) : null}
    </aside>
  );
}
