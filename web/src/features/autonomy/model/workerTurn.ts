import { z } from "zod";
import { runAgentTurn, type AgentEvent, type AgentTurnInput } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import type { AgentRuntime } from "./personaRuntime";

export type WorkerTurn = {
  sessionKey: string;
  runtime: AgentRuntime;
  accountId: string;
  projectId: string;
  mode: "ask" | "agent";
  instructions: string;
  schema: z.ZodType;
  data: unknown;
  /** An agent-mode turn's folder and, where the worker passes them, the agent's own settings. */
  workspace?: { cwd: string; capabilityProfile?: unknown; qualityReview?: unknown; skillBodies?: unknown[] };
  onEvent?: (event: AgentEvent) => void;
};

/** The input every worker's turn carries: no git, no remote run, no MCP servers, the answer's JSON Schema. */
export function workerTurnInput(turn: WorkerTurn): AgentTurnInput {
  return {
    sessionKey: turn.sessionKey,
    provider: turn.runtime.provider,
    model: turn.runtime.model,
    agentId: turn.runtime.agentId,
    accountId: turn.accountId,
    projectId: turn.projectId,
    mode: turn.mode,
    officeChat: true,
    isolation: "light",
    gitEnabled: false,
    remote: false,
    mcpServers: [],
    systemPrompt: turn.instructions,
    outputSchema: z.toJSONSchema(turn.schema),
    message: JSON.stringify(turn.data),
    ...(turn.workspace ?? {}),
  };
}

/** The worker's answer: the agent's final text read as JSON and held to the worker's schema. */
export function parseWorkerAnswer<T>(text: string, schema: z.ZodType<T>): T {
  let value: unknown;
  try {
    value = JSON.parse(text.trim());
  } catch {
    throw new Error(translate("autonomy.invalidAnswer"));
  }
  return schema.parse(value);
}

/** The agent's final text of a worker turn, for a worker that checks the answer itself. */
export function runAgentTurnText(turn: WorkerTurn, send = runAgentTurn): Promise<string> {
  return send(workerTurnInput(turn), turn.onEvent);
}

export async function runWorkerTurn<T>(turn: WorkerTurn & { schema: z.ZodType<T> }, send = runAgentTurn): Promise<T> {
  return parseWorkerAnswer(await runAgentTurnText(turn, send), turn.schema);
}
