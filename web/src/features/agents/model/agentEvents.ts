/** One event of an agent session: the payload of "pi-event" or of a streamed "/__pi" answer. */
export type AgentEvent = {
  type?: string;
  sessionKey?: string;
  text?: string;
  isError?: boolean;
  toolCallId?: string;
  toolName?: string;
  args?: unknown;
  label?: string;
  detail?: unknown;
  result?: unknown;
  usage?: unknown;
  requestId?: string;
  request?: unknown;
  [field: string]: unknown;
};

export function asAgentEvent(payload: unknown): AgentEvent | null {
  return payload && typeof payload === "object" && !Array.isArray(payload) ? (payload as AgentEvent) : null;
}

export function eventSessionKey(event: AgentEvent): string | undefined {
  return typeof event.sessionKey === "string" && event.sessionKey ? event.sessionKey : undefined;
}

export function eventText(event: AgentEvent): string {
  return typeof event.text === "string" ? event.text : "";
}
