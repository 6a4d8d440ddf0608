import { translate } from "@/platform/i18n/translator";
import { isTokenEfficient, type SkillBody } from "./turnMessage";

/** One agent of a run. */
export type AgentTurnEntry = {
  id: string | null;
  name: string;
  avatar?: string | null;
  provider: string;
  model: string;
  skillBodies: SkillBody[];
  capabilityProfile: Record<string, unknown> & { token_efficiency?: number };
  qualityReview?: unknown;
};

export type PreviousResult = { agentName: string; text: string };

const RESULTS_BUDGET = 24_000;
const RESULT_LIMIT = 8_000;

/** What the agents before this one answered, within the budget; identical hand-offs once for efficient agents. */
export function previousResultsBlock(results: readonly PreviousResult[], tokenEfficiency?: number | null): string {
  let budget = RESULTS_BUDGET;
  const efficient = isTokenEfficient(tokenEfficiency);
  const seen = new Map<string, string>();
  const items: string[] = [];
  for (const result of results) {
    if (budget <= 0) break;
    if (!result.text) continue;
    const earlier = seen.get(result.text);
    if (efficient && earlier !== undefined) {
      items.push(translate("capabilities.sameHandoff", { name: earlier }));
      continue;
    }
    const take = Math.min(RESULT_LIMIT, budget);
    const cut = result.text.length > take;
    const text = cut
      ? `${result.text.slice(0, take)}\n${translate("agentPrompt.previousResultTruncated")}`
      : result.text;
    if (!cut) seen.set(result.text, result.agentName);
    items.push(translate("agentPrompt.previousResult", { name: result.agentName, text }));
    budget -= Math.min(result.text.length, take);
  }
  return items.length ? `${translate("agentPrompt.previousResults")}\n${items.join("\n\n")}` : "";
}

/** The message one agent of a sequence receives. */
export function sequenceTurnMessage(
  request: string,
  turns: readonly AgentTurnEntry[],
  index: number,
  previous: readonly PreviousResult[],
): string {
  const count = turns.length;
  const turn = turns[index];
  if (count === 1) return request.trim();
  if (index === 0) {
    return [
      request,
      "",
      translate("agentPrompt.turnFirst", { name: turn.name, count }),
      translate("agentPrompt.turnFirstOthers"),
    ].join("\n");
  }
  const names = turns
    .slice(0, index)
    .map((entry) => entry.name.trim())
    .filter(Boolean);
  const results = previousResultsBlock(previous, turn.capabilityProfile.token_efficiency);
  return [
    translate("agentPrompt.turnLater", { index: index + 1, count, name: turn.name }),
    names.length
      ? translate("agentPrompt.previousNamed", { names: names.join(", ") })
      : translate("agentPrompt.previousGeneric"),
    translate("agentPrompt.continueDontRedo"),
    ...(results ? ["", results] : []),
    "",
    translate("agentPrompt.originalRequest"),
    request,
  ].join("\n");
}

/** The conversation key of one agent's turns in a chat. */
export function agentConversationKey(chatId: string, turn: AgentTurnEntry, index: number): string {
  return `${chatId}:agent:${turn.id ?? `turn-${index + 1}`}`;
}

export type SequenceTurnResult = { content: string; usedWriteTools: boolean };
export type SequenceTurn = {
  entry: AgentTurnEntry;
  index: number;
  cliConversationId: string;
  message: string;
  /** Whether this turn records the user's message in the chat (only the first does). */
  recordsUserMessage: boolean;
};

export type SequenceOutcome = {
  usedWriteTools: boolean;
  lastContent: string;
  lastTurn: AgentTurnEntry | null;
  lastCliConversationId: string | null;
};

/** Runs the agents one after the other on the same request, each told what the earlier ones did. */
export async function runAgentSequence(options: {
  chatId: string;
  requestMessage: string;
  turns: ReadonlyArray<AgentTurnEntry | null | undefined>;
  beforeTurn?: () => void | Promise<void>;
  runTurn: (turn: SequenceTurn) => Promise<SequenceTurnResult>;
}): Promise<SequenceOutcome> {
  const turns = options.turns.filter((turn): turn is AgentTurnEntry => Boolean(turn));
  const previous: PreviousResult[] = [];
  const outcome: SequenceOutcome = {
    usedWriteTools: false,
    lastContent: "",
    lastTurn: null,
    lastCliConversationId: null,
  };
  for (const [index, entry] of turns.entries()) {
    await options.beforeTurn?.();
    const cliConversationId = agentConversationKey(options.chatId, entry, index);
    const result = await options.runTurn({
      entry,
      index,
      cliConversationId,
      message: sequenceTurnMessage(options.requestMessage, turns, index, previous),
      recordsUserMessage: index === 0,
    });
    previous.push({ agentName: entry.name, text: result.content });
    outcome.usedWriteTools ||= result.usedWriteTools;
    outcome.lastContent = result.content;
    outcome.lastTurn = entry;
    outcome.lastCliConversationId = cliConversationId;
  }
  return outcome;
}
