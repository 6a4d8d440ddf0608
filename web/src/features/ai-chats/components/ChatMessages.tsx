import { useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  agentAvatarOfMessage,
  agentDisplayNameOfMessage,
  agentIdOfMessage,
  agentNameOfMessage,
  buildTranscript,
  type AccountAgent,
  type ActivityStep,
  type StoredChatMessage,
} from "@/features/agents";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { AgentSteps } from "./AgentSteps";
import { CommentText } from "@/features/task-comments";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { answerParts } from "../model/answerParts";

const STICK_DISTANCE_PX = 40;

type Sender = { id?: unknown; full_name?: unknown; email?: unknown; avatar?: unknown };

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function senderOf(message: StoredChatMessage, fallback: Sender | null): Sender | null {
  return (message.metadata?.user_sender as Sender | undefined) ?? fallback;
}

export interface ChatMessagesProps {
  messages: readonly StoredChatMessage[];
  /** Who a user message without a stored sender came from (a task chat: the task's creator). */
  fallbackSender?: Sender | null;
  /** The account's agents: names and faces for answers that did not store theirs, and mentions. */
  agents?: readonly AccountAgent[];
  /** The people of the account online now. */
  online?: ReadonlySet<string>;
  /** The running turn of this chat: the agent's name, what it has written so far and its live steps. */
  streaming?: { agentName: string; text: string; steps?: readonly ActivityStep[] } | null;
  onLocalLink?(target: string): void;
  /** The buttons under an answer, drawn by the view that knows what they act on. */
  renderActions?(message: StoredChatMessage): ReactNode;
}

/** A chat's messages in order, the agent's steps folded under its answers, the running turn at the end. */
export function ChatMessages({
  messages,
  fallbackSender = null,
  agents = [],
  online,
  streaming = null,
  onLocalLink,
  renderActions,
}: ChatMessagesProps) {
  const t = useTranslate();
  const { items, trailingThoughts } = useMemo(() => buildTranscript(messages), [messages]);
  const agentById = useMemo(() => new Map(agents.map((agent) => [agent.id.toLowerCase(), agent])), [agents]);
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
  const agentNameById = (id: string) => agentById.get(id.toLowerCase())?.name;
  return (
    <div ref={scroller} onScroll={onScroll} className="min-h-0 flex-1 overflow-y-auto p-3">
      <ol className="flex flex-col gap-3" aria-label={t("aiChats.taskChatTitle")} data-testid="ai-chat-messages">
        {items.map((item) => {
          if (item.kind === "user") {
            const sender = senderOf(item.message, fallbackSender);
            const name = text(sender?.full_name) || text(sender?.email) || t("activity.member");
            const isOnline = Boolean(online?.has(text(sender?.id)));
            return (
              <li key={item.message.id} data-role="user" className="ml-8 flex flex-col gap-1">
                <span className="flex items-center gap-1 self-end text-xs text-muted-foreground">
                  <span className="relative inline-flex">
                    <UserAvatarImage avatar={text(sender?.avatar) || null} name={name} className="size-5 text-[10px]" />
                    {isOnline ? (
                      <span
                        className="absolute -bottom-0.5 -right-0.5 size-2 rounded-full border border-card bg-emerald-500"
                        title={t("aiChats.online")}
                      />
                    ) : null}
                  </span>
                  {name}
                </span>
                <div className="rounded-lg bg-primary/10 p-2">
                  <CommentText content={item.message.content} nameOf={agentNameById} />
                </div>
              </li>
            );
          }
          if (item.kind === "assistant") {
            const known = agentById.get(agentIdOfMessage(item.message)?.toLowerCase() ?? "");
            const name = agentNameOfMessage(item.message) ?? known?.name ?? agentDisplayNameOfMessage(item.message);
            const parts = answerParts(item.message);
            return (
              <li key={item.message.id} data-role="assistant" className="mr-8 flex flex-col gap-1">
                <span className="flex items-center gap-1 text-xs font-semibold">
                  <AgentAvatarImage
                    avatar={agentAvatarOfMessage(item.message) ?? known?.avatar}
                    name={name}
                    className="size-5 text-xs"
                  />
                  {name}
                </span>
                <MarkdownText
                  className="rounded-lg bg-secondary p-2 text-sm"
                  text={parts.body}
                  onLocalLink={onLocalLink}
                />
                {parts.lessons.length > 0 ? (
                  <p className="text-xs text-muted-foreground">
                    {t("aiChats.lessonsUsed", { titles: parts.lessons.join(" · ") })}
                  </p>
                ) : null}
                {parts.usageLine ? (
                  <p className="text-xs text-muted-foreground" data-testid="usage-footer">
                    {parts.usageLine}
                  </p>
                ) : null}
                {renderActions?.(item.message)}
              </li>
            );
          }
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
            {streaming.steps?.length ? <StepsBlock steps={[...streaming.steps]} reasoning={false} /> : null}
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
