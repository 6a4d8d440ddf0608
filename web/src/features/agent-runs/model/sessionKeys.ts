import type { RunMode } from "./promptContext";

/** The session key of a turn recorded in the AI chat `chatId`. */
export function runSessionKey(
  chatId: string,
  options: { mode: RunMode; agentId?: string | null; position?: number; multiAgent?: boolean },
): string {
  let key = chatId;
  if (options.multiAgent) key += options.agentId ? `:agent:${options.agentId}` : `:agent:turn-${options.position ?? 1}`;
  if (options.mode === "ask") key += ":ask";
  return key;
}

/** The AI chat a session key belongs to. */
export function chatIdOfSessionKey(sessionKey: string): string {
  const withoutAsk = sessionKey.replace(/:ask$/, "");
  const agentAt = withoutAsk.indexOf(":agent:");
  return agentAt >= 0 ? withoutAsk.slice(0, agentAt) : withoutAsk;
}
