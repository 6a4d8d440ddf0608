// What the MCP settings (the account's page and a project's dialog) do:
// install a server with its credentials, save and remove a credential,
// remove a server with the secrets this computer keeps for it.
import { translate } from "@/platform/i18n/translator";
import { MCP_DESKTOP_ONLY_MESSAGE, type McpCredential } from "../credentials";
import { parseMcpCommand } from "./commandLine";
import type { NewMcpServer } from "../api";
import type { McpProjectBinding, McpServer, McpServerSpec } from "./mcpServers";

const CREDENTIAL_KEY = /^[A-Za-z_][A-Za-z0-9_-]{0,79}$/;

export type McpSettingsBundle = { servers: McpServer[]; bindings: McpProjectBinding[]; credentials: McpCredential[] };

export type CredentialRow = { key: string; secret: string };

export type McpInstall = {
  projectId: string | null;
  name: string;
  description: string;
  transport: "stdio" | "http";
  commandLine: string;
  url: string;
  credentials: CredentialRow[];
};

/** Who acts: without both there is nothing to write. */
export type McpActor = { accountId: string | null; userId: string | null; desktop: boolean };

export type McpSettingsServices = {
  createServer: (server: NewMcpServer) => Promise<McpServer>;
  deleteServer: (id: string) => Promise<void>;
  setCredential: (input: {
    accountId: string;
    serverId: string;
    projectId?: string | null;
    key: string;
    secret: string;
  }) => Promise<void>;
  deleteCredential: (input: {
    accountId: string;
    serverId: string;
    projectId?: string | null;
    key: string;
  }) => Promise<void>;
  forgetServer: (serverId: string) => Promise<void>;
};

function fail(key: string): never {
  throw new Error(translate(key));
}

function actorOf(actor: McpActor): { accountId: string; userId: string } {
  if (!actor.accountId || !actor.userId) fail("mcp.accountUnavailable");
  return { accountId: actor.accountId, userId: actor.userId };
}

/** The rows to store: both the trimmed key and the trimmed secret given. */
export function completeCredentialRows(rows: readonly CredentialRow[]): CredentialRow[] {
  return rows.map((row) => ({ key: row.key.trim(), secret: row.secret.trim() })).filter((row) => row.key && row.secret);
}

export function checkCredential(key: string, secret: string): void {
  if (!CREDENTIAL_KEY.test(key.trim())) fail("mcp.invalidCredentialKey");
  if (!secret.trim()) fail("mcp.credentialValueRequired");
}

export async function installMcpServer(
  input: McpInstall,
  actor: McpActor,
  bundle: McpSettingsBundle,
  services: McpSettingsServices,
): Promise<McpServer> {
  const { accountId, userId } = actorOf(actor);
  const name = input.name.trim();
  if (!name) fail("mcp.nameRequired");
  let command: string | null = null;
  let args: string[] = [];
  let url: string | null = null;
  if (input.transport === "stdio") {
    const parsed = parseMcpCommand(input.commandLine);
    if ("error" in parsed) throw new Error(parsed.error);
    ({ command, args } = parsed);
  } else {
    url = input.url.trim();
    if (!/^https?:\/\//i.test(url)) fail("mcp.invalidUrl");
  }
  const credentials = completeCredentialRows(input.credentials);
  if (credentials.length && !actor.desktop) throw new Error(MCP_DESKTOP_ONLY_MESSAGE);
  const created = await services.createServer({
    accountId,
    projectId: input.projectId,
    name,
    description: input.description,
    transport: input.transport,
    command,
    args,
    url,
    createdBy: userId,
    takenSlugs: bundle.servers.filter((server) => server.project_id === input.projectId).map((server) => server.slug),
  });
  for (const row of credentials) {
    await services.setCredential({ accountId, serverId: created.id, projectId: input.projectId, ...row });
  }
  return created;
}

export async function saveMcpCredential(
  input: { serverId: string; projectId: string | null; key: string; secret: string },
  actor: McpActor,
  services: McpSettingsServices,
): Promise<void> {
  const { accountId } = actorOf(actor);
  checkCredential(input.key, input.secret);
  await services.setCredential({ accountId, ...input, key: input.key.trim(), secret: input.secret.trim() });
}

export async function removeMcpCredential(
  id: string,
  actor: McpActor,
  bundle: McpSettingsBundle,
  services: McpSettingsServices,
): Promise<void> {
  const { accountId } = actorOf(actor);
  const credential = bundle.credentials.find((entry) => entry.id === id);
  if (!credential) return;
  await services.deleteCredential({
    accountId,
    serverId: credential.server_id,
    projectId: credential.project_id,
    key: credential.key,
  });
}

/** The server goes; the secrets this computer kept for it follow, and failing that does not bring it back. */
export async function removeMcpServer(id: string, actor: McpActor, services: McpSettingsServices): Promise<void> {
  await services.deleteServer(id);
  if (actor.desktop) await services.forgetServer(id).catch(() => undefined);
}

/** A server's spec for its sign-in: command and address only when set. */
export function loginSpec(server: McpServer): McpServerSpec {
  const spec: McpServerSpec = { id: server.id, slug: server.slug, name: server.name, transport: server.transport };
  if (server.command) spec.command = server.command;
  spec.args = server.args;
  if (server.url) spec.url = server.url;
  return spec;
}
