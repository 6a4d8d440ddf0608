import { useMemo } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { agentDisplayNameOfMessage, buildTranscript, type ActivityStep } from "@/features/agents";
import type { TaskAgentChat } from "../hooks/useTaskAgentChat";

/** The task's agent chat as it was stored: messages in order, the agent's steps folded under them. */
export function AgentTranscript({ chat }: { chat: TaskAgentChat }) {
  const t = useTranslate();
  const { items, trailingThoughts } = useMemo(() => buildTranscript(chat.messages), [chat.messages]);
  if (chat.loading) return <p className="text-muted-foreground">{t("common.loading")}</p>;
  if (chat.error) return <p className="text-destructive">{chat.error}</p>;
  if (items.length === 0 && trailingThoughts.length === 0)
    return <p className="text-muted-foreground">{t("workspace.agentChatEmpty")}</p>;
  return (
    <ol className="flex flex-col gap-2" data-testid="agent-transcript">
      {items.map((item) => {
        if (item.kind === "user")
          return (
            <li key={item.message.id} className="ml-8 whitespace-pre-wrap rounded-lg bg-primary/10 p-2">
              {item.message.content}
            </li>
          );
        if (item.kind === "assistant")
          return (
            <li key={item.message.id} className="mr-8 rounded-lg bg-secondary p-2">
              <span className="block text-xs font-semibold">{agentDisplayNameOfMessage(item.message)}</span>
              <span className="whitespace-pre-wrap">{item.message.content}</span>
            </li>
          );
        return (
          <li key={item.id}>
            <AgentSteps steps={item.steps} />
          </li>
        );
      })}
      {trailingThoughts.length > 0 ? (
        <li>
          <AgentSteps steps={trailingThoughts} />
        </li>
      ) : null}
    </ol>
  );
}

/** An agent's steps as a list: each label, its detail under it, errors marked. */
export function AgentSteps({ steps }: { steps: ActivityStep[] }) {
  return (
    <ul className="rounded-md border px-2 py-1 font-mono text-xs text-muted-foreground">
      {steps.map((step, index) => (
        <li key={step.id ?? index} className={step.isError ? "text-destructive" : undefined}>
          {step.label}
          {step.detail ? <span className="block whitespace-pre-wrap opacity-80">{step.detail}</span> : null}
        </li>
      ))}
    </ul>
  );
}
