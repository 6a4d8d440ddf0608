import { useLayoutEffect, useMemo, useRef } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  agentDisplayNameOfMessage,
  buildTranscript,
  type ActivityStep,
  type StoredChatMessage,
} from "@/features/agents";
import { AgentSteps } from "@/features/board";
import { InitialsAvatar } from "@/ui/InitialsAvatar";
import { MarkdownText } from "@/ui/markdown/MarkdownText";

const STICK_DISTANCE_PX = 40;

type Sender = { full_name?: unknown; email?: unknown };

function senderName(message: StoredChatMessage, fallback: Sender | null): string | null {
  const sender = (message.metadata?.user_sender as Sender | undefined) ?? fallback;
  const name = typeof sender?.full_name === "string" ? sender.full_name.trim() : "";
  const email = typeof sender?.email === "string" ? sender.email.trim() : "";
  return name || email || null;
}

export interface ChatMessagesProps {
  messages: readonly StoredChatMessage[];
  /** Who a user message without a stored sender came from (a task chat: the task's creator). */
  fallbackSender?: Sender | null;
  /** The running turn of this chat: the agent's name and what it has written so far. */
  streaming?: { agentName: string; text: string } | null;
  onLocalLink?(target: string): void;
}

/** A chat's messages in order, the agent's steps folded under its answers, the running turn at the end. */
export function ChatMessages({ messages, fallbackSender = null, streaming = null, onLocalLink }: ChatMessagesProps) {
  const t = useTranslate();
  const { items, trailingThoughts } = useMemo(() => buildTranscript(messages), [messages]);
  const scroller = useRef<HTMLDivElement>(null);
  const nearBottom = useRef(true);
  useLayoutEffect(() => {
    const box = scroller.current;
    if (box && nearBottom.current) box.scrollTop = box.scrollHeight;
  }, [items, streaming?.text]);
  const onScroll = () => {
    const box = scroller.current;
    if (box) nearBottom.current = box.scrollHeight - box.scrollTop - box.clientHeight <= STICK_DISTANCE_PX;
  };
  return (
    <div ref={scroller} onScroll={onScroll} className="min-h-0 flex-1 overflow-y-auto p-3">
      <ol className="flex flex-col gap-3" aria-label={t("aiChats.taskChatTitle")} data-testid="ai-chat-messages">
        {items.map((item) => {
          if (item.kind === "user") {
            const name = senderName(item.message, fallbackSender) ?? t("activity.member");
            return (
              <li key={item.message.id} data-role="user" className="ml-8 flex flex-col gap-1">
                <span className="flex items-center gap-1 self-end text-xs text-muted-foreground">
                  <InitialsAvatar name={name} className="size-5 text-[10px]" />
                  {name}
                </span>
                <p className="whitespace-pre-wrap rounded-lg bg-primary/10 p-2 text-sm">{item.message.content}</p>
              </li>
            );
          }
          if (item.kind === "assistant")
            return (
              <li key={item.message.id} data-role="assistant" className="mr-8 flex flex-col gap-1">
                <span className="text-xs font-semibold">{agentDisplayNameOfMessage(item.message)}</span>
                <MarkdownText
                  className="rounded-lg bg-secondary p-2 text-sm"
                  text={item.message.content}
                  onLocalLink={onLocalLink}
                />
              </li>
            );
          return (
            <li key={item.id}>
              <StepsBlock steps={item.steps} reasoning={item.kind === "reasoning"} />
            </li>
          );
        })}
        {trailingThoughts.length > 0 ? (
          <li>
            <StepsBlock steps={trailingThoughts} reasoning={false} />
          </li>
        ) : null}
        {streaming ? (
          <li data-role="streaming" className="mr-8 flex flex-col gap-1" aria-live="polite">
            <span className="text-xs font-semibold">{t("aiChats.running", { name: streaming.agentName })}</span>
            {streaming.text ? (
              <p className="whitespace-pre-wrap rounded-lg bg-secondary/60 p-2 text-sm">{streaming.text}</p>
            ) : null}
          </li>
        ) : null}
      </ol>
    </div>
  );
}

function StepsBlock({ steps, reasoning }: { steps: ActivityStep[]; reasoning: boolean }) {
  return (
    <details className="rounded-md border px-2 py-1 text-xs text-muted-foreground">
      <summary className="cursor-pointer">{reasoning ? "…" : steps[steps.length - 1]?.label}</summary>
      <AgentSteps steps={steps} />
    </details>
  );
}
