// The agents' answers in a room chat, asked from this computer: one queue of
// asks per chat scope, the agents answering now, and the agent turns run
// through the local agent runtime.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { qualityReviewSetting } from "@/features/agents";
import { runOfficeAgentCall } from "@/features/autonomy";
import { translate } from "@/platform/i18n/translator";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import type { ChatMessage } from "./chatStore";
import { askRoomAgents, type AgentEffects, type AgentTurn, type RoomPerson } from "./agentReplies";
import { holdAgentTyping } from "./agentTyping";
import { callRoomChatFunction } from "./roomChatFunction";

type TurnState = {
  queue: Promise<void>;
  lastAnswer: { text: string; at: number } | null;
  thinking: string[];
  listeners: Set<() => void>;
};

const turnStates = new Map<string, TurnState>();

function turnStateOf(scope: string): TurnState {
  let state = turnStates.get(scope);
  if (!state) {
    state = { queue: Promise.resolve(), lastAnswer: null, thinking: [], listeners: new Set() };
    turnStates.set(scope, state);
  }
  return state;
}

function setThinking(state: TurnState, agentId: string, active: boolean) {
  const others = state.thinking.filter((id) => id !== agentId);
  state.thinking = active ? [...others, agentId] : others;
  for (const listener of state.listeners) listener();
}

const EMPTY: string[] = [];
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function effectsOf(event: { type?: string; result?: unknown }): Partial<AgentEffects> | null {
  if (event.type !== "plinthwick_effect" || typeof event.result !== "object" || event.result === null) return null;
  const result = event.result as { mutated?: unknown; taskRequests?: unknown };
  return {
    mutated: result.mutated === true,
    taskRequests: Array.isArray(result.taskRequests) ? (result.taskRequests as AgentEffects["taskRequests"]) : [],
  };
}

/** One turn through the local agent runtime: the routing one as the account's assistant, a reply as its agent. */
function runRoomAgentTurn(accountId: string, turn: AgentTurn, onEffects: (effects: Partial<AgentEffects>) => void) {
  const agent = turn.agent
    ? {
        provider: turn.agent.provider,
        model: turn.agent.model,
        agentId: turn.agent.id,
        capabilityProfile: turn.agent.capability_profile,
        qualityReview: qualityReviewSetting(turn.agent.quality_review_max_corrections),
      }
    : null;
  return runOfficeAgentCall(
    {
      accountId,
      sessionKey: turn.sessionKey,
      endpoint: turn.endpoint,
      operation: "room_reply",
      context: turn.context,
      instructions: turn.instructions,
      message: turn.message,
      agent,
      ...(turn.outputSchema ? { outputSchema: turn.outputSchema } : {}),
    },
    new AbortController().signal,
    (event) => {
      const effects = effectsOf(event);
      if (effects) onEffects(effects);
    },
  );
}

export type RoomAgentReplies = {
  ask: (message: ChatMessage, messages: readonly ChatMessage[], reachedIds: readonly string[]) => void;
  thinking: string[];
};

export function useRoomAgentReplies(
  scope: string,
  accountId: string,
  roomId: string | null,
  people: readonly RoomPerson[],
  onReply: (reply: ChatMessage, reachedIds: readonly string[]) => void,
  onError: (text: string) => void,
): RoomAgentReplies {
  const state = scope ? turnStateOf(scope) : null;
  const thinking = useSyncExternalStore(
    (listener) => {
      state?.listeners.add(listener);
      return () => state?.listeners.delete(listener);
    },
    () => state?.thinking ?? EMPTY,
  );
  const latest = useRef({ people, onReply, onError });
  useEffect(() => {
    latest.current = { people, onReply, onError };
  });

  const ask = useCallback(
    (message: ChatMessage, messages: readonly ChatMessage[], reachedIds: readonly string[]) => {
      const { people: roomPeople } = latest.current;
      const agentIds = roomPeople.filter((person) => person.kind === "agent").map((person) => person.id);
      if (!state || !accountId || !roomId || agentIds.length === 0 || !isAgentRuntimeAvailable()) return;
      const release = holdAgentTyping(accountId, roomId, agentIds);
      const held = messages.slice(0, messages.findIndex((entry) => entry === message) + 1 || messages.length);
      const run = () =>
        askRoomAgents(
          { accountId, roomId, selfId: message.senderId, people: roomPeople, messages: held, reachedIds, turn: state },
          {
            callFunction: (body) => callRoomChatFunction(body),
            runAgent: (turn, onEffects) => runRoomAgentTurn(accountId, turn, onEffects),
            startTaskRequest: () => Promise.reject(new Error(translate("roomChat.agents.taskRequestsUnavailable"))),
            now: Date.now,
            sleep,
          },
          {
            thinking: (agentId, active) => setThinking(state, agentId, active),
            reply: (reply) => latest.current.onReply(reply, reachedIds),
            error: (text) => latest.current.onError(text),
          },
        ).finally(release);
      state.queue = state.queue.then(run, run);
    },
    [state, accountId, roomId],
  );
  return { ask, thinking };
}
