import { translate } from "@/platform/i18n/translator";

/** The path, on the page's own origin, of the local agent host service. */
export const AGENT_HOST_PATH = "/__pi";

const LOOPBACK_HOSTS = new Set(["localhost", "127.0.0.1", "[::1]", "::1"]);

// The bridge carries prompts, git operations and tool credentials. A page
// served from anywhere but this computer must never send them back to the
// server it came from.
function pageIsServedLocally(): boolean {
  if (typeof window === "undefined") return false;
  const host = window.location.hostname;
  return LOOPBACK_HOSTS.has(host) || /^127(\.\d{1,3}){3}$/.test(host);
}

function unavailableText(): string {
  return translate("workspace.agentsUnavailable");
}

function startRequest(method: string, params: Record<string, unknown>): Promise<Response> {
  if (!pageIsServedLocally()) {
    return Promise.reject(new Error(unavailableText()));
  }
  return fetch(AGENT_HOST_PATH, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ...params, method }),
  });
}

/**
 * Sends one operation to the local agent host service by HTTP. Rejects with
 * the service's error text (or a translated "unavailable" text when it has
 * none); resolves with the JSON answer.
 */
export async function postAgentHost<T = unknown>(method: string, params: Record<string, unknown> = {}): Promise<T> {
  const response = await startRequest(method, params);
  if (!response.ok) {
    const text = (await response.text().catch(() => "")).trim();
    throw new Error(text || unavailableText());
  }
  return (await response.json()) as T;
}

export type AgentHostEvent = Record<string, unknown> & { type?: unknown };

/** Record separators of the two streamed answers. */
export const LINE_RECORDS = "\n";
export const BLANK_LINE_RECORDS = "\n\n";

function parseRecord(piece: string): AgentHostEvent | null {
  const text = piece.replace(/^data:\s*/, "").trim();
  if (!text) return null;
  return JSON.parse(text) as AgentHostEvent;
}

/**
 * Reads a streamed answer of text records, each one JSON event with an
 * optional "data:" prefix. A record split across chunks is kept until its
 * separator arrives. The handler may return false to stop reading. An answer
 * cut off rejects with the "connection lost" text.
 */
export async function readAgentEventStream(
  body: ReadableStream<Uint8Array>,
  separator: string,
  handler: (event: AgentHostEvent) => boolean | void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder("utf-8");
  let rest = "";
  const handlePieces = (pieces: string[]): boolean => {
    for (const piece of pieces) {
      const event = parseRecord(piece);
      if (event && handler(event) === false) return false;
    }
    return true;
  };
  const read = () =>
    reader.read().catch(() => {
      // the answer was cut off: the agent host stopped in the middle of it
      throw new Error(translate("errors.agentConnectionLost"));
    });
  try {
    for (;;) {
      const { done, value } = await read();
      rest += done ? decoder.decode() : decoder.decode(value, { stream: true });
      rest = rest.replace(/\r\n/g, "\n");
      const pieces = rest.split(separator);
      rest = done ? "" : (pieces.pop() ?? "");
      if (!handlePieces(pieces) || done) return;
    }
  } finally {
    reader.cancel().catch(() => undefined);
  }
}

/**
 * Starts a streamed operation ("login", "prompt") and hands each event to
 * the caller. `startFailedKey` names the text used when the service does not
 * answer with a readable stream.
 */
export async function streamAgentHost(
  method: string,
  params: Record<string, unknown>,
  options: {
    separator: string;
    startFailedKey: string;
    onEvent: (event: AgentHostEvent) => void;
    rejectOnErrorEvent?: boolean;
  },
): Promise<void> {
  const response = await startRequest(method, params);
  if (!response.ok || !response.body) {
    throw new Error(translate(options.startFailedKey));
  }
  let failure: string | null = null;
  await readAgentEventStream(response.body, options.separator, (event) => {
    if (options.rejectOnErrorEvent && event.type === "error") {
      const text = errorEventText(event);
      if (text) {
        failure = text;
        return false;
      }
    }
    options.onEvent(event);
  });
  if (failure) throw new Error(failure);
}

function errorEventText(event: AgentHostEvent): string {
  for (const field of ["error", "message", "text"]) {
    const value = event[field];
    if (typeof value === "string" && value.trim()) return value.trim();
  }
  return "";
}
