// The assistant persona's calls and room replies: one agent turn, asked in
// the user's name through the office's own MCP tools (never the shell or
// local files), whose answer to "office-ai" must fit the office answer schema.
import type { AgentEvent } from "@/features/agents";
import { officeAnswerJsonSchema, runTrackedAgentTurn } from "@/features/agent-runs";
import { backendConfig, currentAccessToken } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { resolveAgentRuntime, type AgentRuntime } from "../model/personaRuntime";

export const OFFICE_TOOLS_ONLY =
  "Non eseguire comandi shell e non leggere o modificare file locali. Per i dati dell’ufficio usa esclusivamente MCP Plinthwick.";

export type OfficeAgentCall = {
  accountId: string;
  projectId?: string | null;
  taskId?: string | null;
  sessionKey: string;
  /** The office function the call answers for: "office-ai", "office-room-chat", ... */
  endpoint: string;
  context: unknown;
  instructions: string;
  message: unknown;
  operation?: string;
  priority?: string;
  /** The agent to ask; the persona's member when absent. */
  agent?: AgentRuntime | null;
  /** The JSON schema the answer of an "office-ai" call must fit, when not the office answer's. */
  outputSchema?: Record<string, unknown>;
};

/** Where the host's office tools reach the backend as the user. */
export type OfficeContext = {
  endpoint: string;
  context: unknown;
  backendUrl: string;
  publishableKey: string;
  accessToken: string;
};

function operationOf(call: OfficeAgentCall): string {
  if (call.operation) return call.operation;
  return call.endpoint === "office-room-chat" ? "room_reply" : "tobbin_request";
}

/** The prompt input of an office call. */
export function officeCallInput(call: OfficeAgentCall, agent: AgentRuntime, office: OfficeContext) {
  const answersOffice = call.endpoint === "office-ai";
  return {
    sessionKey: call.sessionKey,
    provider: agent.provider,
    model: agent.model,
    agentId: agent.agentId,
    capabilityProfile: agent.capabilityProfile,
    qualityReview: agent.qualityReview,
    accountId: call.accountId,
    projectId: call.projectId ?? null,
    taskId: call.taskId ?? null,
    systemPrompt: `${call.instructions}\n\n${OFFICE_TOOLS_ONLY}`,
    message: JSON.stringify(call.message),
    mode: answersOffice ? "ask" : "agent",
    ...(answersOffice ? { outputSchema: call.outputSchema ?? officeAnswerJsonSchema(), checkOutputSchema: true } : {}),
    officeChat: true,
    isolation: "light",
    gitEnabled: false,
    remote: false,
    ...(call.priority ? { priority: call.priority } : {}),
    plinthwick: office,
  };
}

async function officeContextOf(call: OfficeAgentCall): Promise<OfficeContext> {
  const accessToken = await currentAccessToken();
  if (!accessToken) throw new Error(translate("autonomy.sessionExpired"));
  return {
    endpoint: call.endpoint,
    context: call.context,
    backendUrl: backendConfig.url,
    publishableKey: backendConfig.publishableKey,
    accessToken,
  };
}

/** Runs the call as a tracked turn and resolves with the agent's final text (for "office-ai", JSON the host checked). */
export async function runOfficeAgentCall(
  call: OfficeAgentCall,
  signal: AbortSignal,
  onEvent?: (event: AgentEvent) => void,
): Promise<string> {
  const agent = call.agent ?? (await resolveAgentRuntime(call.accountId));
  const office = await officeContextOf(call);
  return runTrackedAgentTurn(operationOf(call), officeCallInput(call, agent, office), onEvent, { signal });
}
