// One question to a document agent that answers in JSON and touches no file:
// the agent's model resolved for this user, the turn run in ask mode in the
// project's folder, and the answer read as JSON (null when it is none).
import { jsonAnswer, runTrackedAgentTurn } from "@/features/agent-runs";
import { resolveDocumentAgent } from "./documentAgent";

export interface StructuredAsk {
  operation: string;
  sessionKey: string;
  accountId: string;
  projectId: string;
  agentId: string;
  folder: string;
  systemPrompt: string;
  outputSchema: unknown;
  message: unknown;
  signal: AbortSignal;
}

export async function askDocumentAgent(ask: StructuredAsk): Promise<unknown> {
  const resolved = await resolveDocumentAgent(ask.accountId, ask.agentId);
  const answer = await runTrackedAgentTurn(
    ask.operation,
    {
      sessionKey: ask.sessionKey,
      accountId: ask.accountId,
      projectId: ask.projectId,
      agentId: resolved.agent.id,
      provider: resolved.model.provider,
      model: resolved.model.model,
      cwd: ask.folder,
      mode: "ask",
      isolation: "light",
      officeChat: true,
      mcpServers: [],
      systemPrompt: ask.systemPrompt,
      outputSchema: ask.outputSchema,
      message: JSON.stringify(ask.message),
    },
    undefined,
    { signal: ask.signal },
  );
  ask.signal.throwIfAborted();
  return jsonAnswer(answer);
}
