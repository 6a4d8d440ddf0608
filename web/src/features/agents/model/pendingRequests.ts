import { eventSessionKey, type AgentEvent } from "./agentEvents";

/** A question a running agent has asked the user and that is not settled yet. */
export type PendingAgentRequest = { sessionKey: string; requestId: string; request: unknown };

type Listener = (requests: readonly PendingAgentRequest[]) => void;

let pending: readonly PendingAgentRequest[] = [];
const listeners = new Set<Listener>();

function sameList(a: readonly PendingAgentRequest[], b: readonly PendingAgentRequest[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry === b[index]);
}

function replace(next: readonly PendingAgentRequest[]): void {
  if (sameList(pending, next)) return;
  pending = next;
  for (const listener of [...listeners]) listener(pending);
}

/** Keeps the open-request list in step with a session event. */
export function trackAgentRequestEvent(event: AgentEvent): void {
  const sessionKey = eventSessionKey(event);
  const requestId = typeof event.requestId === "string" && event.requestId ? event.requestId : undefined;
  if (!sessionKey || !requestId) return;
  const matches = (entry: PendingAgentRequest) => entry.sessionKey === sessionKey && entry.requestId === requestId;
  if (event.type === "request" && event.request !== undefined && event.request !== null) {
    if (!pending.some(matches)) replace([...pending, { sessionKey, requestId, request: event.request }]);
  } else if (event.type === "request_resolved") {
    replace(pending.filter((entry) => !matches(entry)));
  }
}

export function clearSessionAgentRequests(sessionKey: string): void {
  replace(pending.filter((entry) => entry.sessionKey !== sessionKey));
}

export function getPendingAgentRequests(): readonly PendingAgentRequest[] {
  return pending;
}

export function subscribePendingAgentRequests(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
