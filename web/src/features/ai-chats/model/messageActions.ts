// The buttons under an agent's answer: the git steps its task may need
// (discard the branch, resolve a conflict, reject the review) and the MCP
// follow-ups the agent suggested.
import { gitChatActions, type GitChatAction } from "@/features/git";
import { taskMcpActions, type McpActionButton, type McpServer } from "@/features/mcp";
import { isActivityMessage, type StoredChatMessage } from "@/features/agents";

export type ChatMessageAction = ({ kind: "git" } & GitChatAction) | ({ kind: "mcp" } & McpActionButton);

/** The task a chat belongs to, as its actions read it. */
export interface ActionTask {
  gitBranch: string | null;
  gitBaseBranch: string | null;
  inReview: boolean;
}

export interface ActionScope {
  canWrite: boolean;
  /** Null in a project chat: it has no branch to discard, merge or reject. */
  task: ActionTask | null;
  /** The id of the chat's latest answer, the only one that offers "reject". */
  latestAssistantId: string | null;
  servers: readonly McpServer[];
}

function isAnswer(message: StoredChatMessage): boolean {
  return message.role === "assistant" && !isActivityMessage(message);
}

/** The actions one answer offers; none for a reader who may not write, none on other messages. */
export function messageActionsOf(message: StoredChatMessage, scope: ActionScope): ChatMessageAction[] {
  if (!scope.canWrite || !isAnswer(message)) return [];
  const git = scope.task
    ? gitChatActions(message.content, message.metadata, {
        canWrite: true,
        gitBranch: scope.task.gitBranch,
        gitBaseBranch: scope.task.gitBaseBranch,
        isLatestAssistant: message.id === scope.latestAssistantId,
        inReview: scope.task.inReview,
      })
    : [];
  return [
    ...git.map((action) => ({ kind: "git" as const, ...action })),
    ...taskMcpActions(message.metadata, scope.servers).map((action) => ({ kind: "mcp" as const, ...action })),
  ];
}

function createdTime(message: StoredChatMessage): number {
  return Date.parse(message.created_at) || 0;
}

/** The answer written last (by time, then id), or null when the agent has not answered yet. */
export function latestAssistantId(messages: readonly StoredChatMessage[]): string | null {
  let latest: StoredChatMessage | null = null;
  for (const message of messages) {
    if (!isAnswer(message)) continue;
    const later =
      !latest ||
      createdTime(message) > createdTime(latest) ||
      (createdTime(message) === createdTime(latest) && message.id > latest.id);
    if (later) latest = message;
  }
  return latest?.id ?? null;
}
