// What MCP servers need on this computer (API keys, sign-ins), kept by the
// local agent host and never by the backend. In a browser the listings are
// empty, writing and signing in refuse, forgetting does nothing.
import { callDesktopOnly } from "@/platform/shell/bridge";
import { isDesktopApp } from "@/platform/shell/desktop";
import type { McpServerSpec } from "./model/mcpServers";

export const MCP_DESKTOP_ONLY_MESSAGE = "Le credenziali si salvano su questo computer dall’app Plinthwick Office.";

/** A secret's name as this computer keeps it; its value never comes back. */
export type McpCredential = { id: string; server_id: string; project_id: string | null; key: string };

type HostCredential = { id: string; serverId: string; projectId: string | null; key: string };

export type McpCredentialInput = {
  accountId: string;
  serverId?: string | null;
  projectId?: string | null;
  key?: string | null;
  secret?: string | null;
};

/** The command's arguments: the account always, the rest only when given (an absent project travels as null). */
export function mcpCredentialParams(input: McpCredentialInput): Record<string, string> {
  const params: Record<string, string> = { accountId: input.accountId };
  for (const name of ["serverId", "projectId", "key", "secret"] as const) {
    const value = input[name];
    if (value) params[name] = value;
  }
  return params;
}

function desktopOnly(): void {
  if (!isDesktopApp()) throw new Error(MCP_DESKTOP_ONLY_MESSAGE);
}

export async function listMcpCredentials(accountId: string, projectId?: string | null): Promise<McpCredential[]> {
  if (!isDesktopApp()) return [];
  const answer = await callDesktopOnly<{ credentials?: HostCredential[] }>(
    "mcp_list_credentials",
    mcpCredentialParams({ accountId, projectId }),
  );
  return (answer?.credentials ?? []).map((entry) => ({
    id: entry.id,
    server_id: entry.serverId,
    project_id: entry.projectId ?? null,
    key: entry.key,
  }));
}

export async function setMcpCredential(input: {
  accountId: string;
  serverId: string;
  projectId?: string | null;
  key: string;
  secret: string;
}): Promise<void> {
  desktopOnly();
  await callDesktopOnly("mcp_set_credential", mcpCredentialParams(input));
}

export async function deleteMcpCredential(input: Omit<McpCredentialInput, "secret">): Promise<void> {
  desktopOnly();
  await callDesktopOnly("mcp_delete_credential", mcpCredentialParams(input));
}

export async function listMcpOAuthServers(): Promise<string[]> {
  if (!isDesktopApp()) return [];
  const answer = await callDesktopOnly<{ serverIds?: string[] }>("mcp_list_oauth");
  return answer?.serverIds ?? [];
}

export type McpLogin = { server: McpServerSpec; accountId: string; cwd?: string | null; projectId?: string | null };

export async function loginMcpServer(login: McpLogin): Promise<void> {
  desktopOnly();
  const input: Record<string, unknown> = { server: login.server, accountId: login.accountId };
  if (login.cwd) input.cwd = login.cwd;
  if (login.projectId) input.projectId = login.projectId;
  await callDesktopOnly("mcp_login", { input });
}

export async function forgetMcpServerCredentials(serverId: string): Promise<void> {
  if (!isDesktopApp()) return;
  await callDesktopOnly("mcp_forget_server_credentials", { serverId });
}
