import { translate } from "@/platform/i18n/translator";
import { cleanAgentErrorText } from "./agentErrors";
import { eventText, type AgentEvent } from "./agentEvents";

export type AgentTurnOutcome = { ok: true; text: string } | { ok: false; reason: string };

export type AgentTurnCollector = {
  add(event: AgentEvent): void;
  outcome(): AgentTurnOutcome;
  readonly state: { error: string | null; done: boolean; usedTools: boolean; sawText: boolean; finalText: string };
};

/**
 * Decides from a turn's events whether it produced a result. Only "error"
 * events can fail the turn: an answer that merely quotes a transport
 * message ("network connection lost") is still an answer.
 */
export function createAgentTurnCollector(): AgentTurnCollector {
  const state = { error: null as string | null, done: false, usedTools: false, sawText: false, finalText: "" };
  return {
    state,
    add(event) {
      const text = eventText(event);
      switch (event.type) {
        case "error":
          if (state.error === null && (text.trim() !== "" || event.isError === true)) state.error = text.trim();
          break;
        case "done":
          state.done = true;
          break;
        case "tool_execution_start":
        case "tool_execution_end":
          state.usedTools = true;
          break;
        case "text_delta":
          if (!state.sawText && cleanAgentErrorText(text) !== "") state.sawText = true;
          break;
        case "final":
          state.finalText = cleanAgentErrorText(text);
          break;
      }
    },
    outcome() {
      if (state.error !== null) return { ok: false, reason: state.error || translate("errors.agentRun") };
      if (state.done && (state.finalText !== "" || state.sawText || state.usedTools)) {
        return { ok: true, text: state.finalText };
      }
      return { ok: false, reason: translate("errors.agentNoResult") };
    },
  };
}
