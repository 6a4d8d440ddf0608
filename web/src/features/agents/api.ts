import { callDesktopOnly, callDualPath, loginAgentProvider, loginSessionKey } from "@/platform/shell/bridge";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { agentErrorMessage } from "./model/agentErrors";

export { loginAgentProvider, loginSessionKey };

export type AgentModel = { id: string; name: string; providerId: string; available?: boolean };

export type AgentCliRecord = {
  installed: boolean;
  path: string | null;
  version: string | null;
  installCommand: string;
  loginCommand: string;
  installUrl: string;
  canLogout: boolean;
  supportsMcp: boolean;
};

export type AgentProvider = {
  id: string;
  name: string;
  authenticated: boolean;
  authLabel?: string;
  auth: { cli?: AgentCliRecord };
  /** What a run can use: MCP tools, through the provider's command-line tool or the provider itself. */
  capabilities?: { mcp: boolean };
  models: AgentModel[];
};

export type AgentCatalog = {
  available: boolean;
  reason?: string;
  providers: AgentProvider[];
  defaultProvider?: string | null;
  defaultModel?: string | null;
};

export type RemoteCredentialsStatus = { claudeCode: boolean; cursor: boolean; copilot: boolean; providers: string[] };

export type AgentRequestAnswer = {
  action: "accept" | "decline" | "cancel";
  content?: Record<string, unknown>;
  answers?: Record<string, unknown>;
};

/** The providers and models on this computer; never rejects (an unreachable host reads as unavailable). */
export async function loadAgentCatalog(): Promise<AgentCatalog> {
  if (!isDesktopApp()) return callDesktopOnly<AgentCatalog>("pi_catalog");
  try {
    return await invokeDesktop<AgentCatalog>("pi_catalog");
  } catch (failure) {
    return { providers: [], available: false, reason: agentErrorMessage(failure) };
  }
}

export function loadOfficeAgentCatalog(providerId?: string | null): Promise<AgentCatalog> {
  return callDesktopOnly<AgentCatalog>("pi_office_catalog", { providerId: providerId ?? null });
}

export async function loadGlobalSkills(): Promise<Array<Record<string, unknown> & { slug: string }>> {
  const answer = await callDesktopOnly<unknown>("pi_list_global_skills");
  if (Array.isArray(answer)) return answer;
  const skills = (answer as { skills?: unknown } | null)?.skills;
  return Array.isArray(skills) ? skills : [];
}

export async function setDefaultAgentModel(providerId: string, modelId: string): Promise<void> {
  await callDualPath("pi_set_default_model", { providerId, modelId });
}

export async function logoutAgentProvider(providerId: string): Promise<void> {
  await callDualPath("pi_logout", { providerId });
}

export async function sendLoginInput(value: string): Promise<void> {
  await callDualPath("pi_login_input", { value });
}

export async function cancelProviderLogin(): Promise<void> {
  await callDualPath("pi_cancel_login");
}

export async function setClaudeRemoteToken(token: string): Promise<void> {
  await callDualPath("pi_set_claude_remote_token", { token });
}

export async function removeClaudeRemoteToken(): Promise<void> {
  await callDualPath("pi_remove_claude_remote_token");
}

export async function setCopilotRemoteToken(token: string): Promise<void> {
  await callDualPath("pi_set_copilot_remote_token", { token });
}

export async function removeCopilotRemoteToken(): Promise<void> {
  await callDualPath("pi_remove_copilot_remote_token");
}

export async function removeCursorRemoteLogin(): Promise<void> {
  await callDualPath("pi_remove_cursor_remote_login");
}

export function loadRemoteCredentialsStatus(): Promise<RemoteCredentialsStatus> {
  return callDualPath<RemoteCredentialsStatus>("pi_remote_credentials_status");
}

export async function closeOfficeAgentProcesses(): Promise<void> {
  await callDesktopOnly("pi_close_office_processes");
}

export async function respondAgentRequest(
  sessionKey: string,
  requestId: string,
  answer: AgentRequestAnswer,
): Promise<void> {
  await callDualPath("pi_respond_request", { sessionKey, requestId, answer });
}

export async function abortAgentSession(sessionKey: string): Promise<void> {
  await callDualPath("pi_abort", { sessionKey });
}

/** How a session's prompt ended; `code` "session-not-found" when the host knows nothing of it. */
export function waitAgentPrompt(sessionKey: string): Promise<{ ok: boolean; error?: string; code?: string }> {
  return callDualPath("pi_wait_prompt", { sessionKey });
}
