import { translate } from "@/platform/i18n/translator";
import { sendAgentPrompt } from "@/platform/shell/bridge";
import { asAgentEvent, eventSessionKey, type AgentEvent } from "./model/agentEvents";
import { clearSessionAgentRequests, trackAgentRequestEvent } from "./model/pendingRequests";
import { createAgentTurnCollector } from "./model/turnCollector";

export type AgentTurnInput = Record<string, unknown> & {
  sessionKey?: string;
  watchdogMessages?: unknown;
};

/**
 * A turn that only answers: no git, no tools from MCP servers, no skill
 * bodies, the light isolation. Suggestions of the web UI run this way.
 */
export const ANSWER_ONLY_TURN = {
  mode: "ask",
  officeChat: true,
  gitEnabled: false,
  isolation: "light",
  mcpServers: [],
  skills: [],
} as const;

/** The texts the agent host reports when it stops or retries a turn that stayed silent too long. */
export function defaultWatchdogMessages() {
  return {
    promptTimeout: translate("errors.agentPromptInactive"),
    toolTimeout: translate("errors.agentToolInactive"),
    retrying: translate("errors.agentRetryingAfterInactivity"),
  };
}

type PromptAnswer = { ok: boolean; text?: unknown; error?: unknown };

function isPromptAnswer(value: unknown): value is PromptAnswer {
  return !!value && typeof value === "object" && typeof (value as { ok?: unknown }).ok === "boolean";
}

function answerText(answer: PromptAnswer): string {
  return typeof answer.text === "string" ? answer.text.trim() : "";
}

/**
 * Runs one prompt and streams the session's events to `onEvent` while it
 * runs. Resolves with the final text; rejects with the text to show.
 * Events without a session key are shown but never decide this turn: a
 * host-wide "error" or "done" must not end every turn that is running.
 */
export async function runAgentTurn(
  input: AgentTurnInput,
  onEvent: (event: AgentEvent) => void = () => undefined,
): Promise<string> {
  const sessionKey = typeof input.sessionKey === "string" ? input.sessionKey : "";
  const request = { ...input, watchdogMessages: input.watchdogMessages ?? defaultWatchdogMessages() };
  const collector = createAgentTurnCollector();
  const accept = (event: AgentEvent) => {
    const key = eventSessionKey(event);
    if (key !== undefined && key !== sessionKey) return;
    if (key !== undefined) collector.add(event);
    trackAgentRequestEvent(event);
    onEvent(event);
  };
  try {
    // Inside the desktop application the native answer decides the turn; in
    // a browser the events are the whole answer.
    const answer = await sendAgentPrompt(request, (payload) => {
      const event = asAgentEvent(payload);
      if (event) accept(event);
    });
    if (isPromptAnswer(answer)) return answerText(answer);
    const outcome = collector.outcome();
    if (!outcome.ok) throw new Error(outcome.reason);
    return outcome.text;
  } finally {
    clearSessionAgentRequests(sessionKey);
  }
}
