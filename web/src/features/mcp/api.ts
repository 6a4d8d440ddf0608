import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import {
  MCP_SERVERS_CHANGED_EVENT,
  projectMcpConfig,
  projectMcpServers,
  readMcpServer,
  type McpProjectBinding,
  type McpServer,
  type McpServerSpec,
  type McpServersData,
} from "./model/mcpServers";
import { uniqueMcpSlug } from "./model/slugs";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function announce(): void {
  window.dispatchEvent(new Event(MCP_SERVERS_CHANGED_EVENT));
}

/** The account's servers (with a project: the account-wide ones and the project's own) and the project's bindings. */
export async function loadMcpServers(accountId: string, projectId?: string | null): Promise<McpServersData> {
  // The project id goes into a filter expression: only an id may go there.
  if (projectId && !UUID.test(projectId)) throw new Error(`Invalid project id: ${projectId}`);
  let servers = backendClient.from("mcp_servers").select("*").eq("account_id", accountId);
  servers = projectId ? servers.or(`project_id.is.null,project_id.eq.${projectId}`) : servers.is("project_id", null);
  const [serverRows, bindingRows] = await Promise.all([
    servers.order("name", { ascending: true }),
    projectId
      ? backendClient.from("mcp_project_servers").select("*").eq("project_id", projectId)
      : Promise.resolve({ data: [], error: null }),
  ]);
  return {
    servers: rowsOrThrow<Record<string, unknown>>(serverRows).map(readMcpServer),
    credentials: [],
    bindings: rowsOrThrow<McpProjectBinding>(bindingRows),
  };
}

export type NewMcpServer = {
  accountId: string;
  projectId: string | null;
  name: string;
  description: string;
  transport: "stdio" | "http";
  command: string | null;
  args: string[];
  url: string | null;
  createdBy: string | null;
  takenSlugs: readonly string[];
};

export async function createMcpServer(server: NewMcpServer): Promise<McpServer> {
  const row = dataOrThrow<Record<string, unknown>>(
    await backendClient
      .from("mcp_servers")
      .insert({
        account_id: server.accountId,
        project_id: server.projectId,
        slug: uniqueMcpSlug(server.name, server.takenSlugs),
        name: server.name.trim(),
        description: server.description.trim(),
        transport: server.transport,
        command: server.command,
        args: server.args,
        url: server.url,
        enabled: true,
        created_by: server.createdBy,
      })
      .select("*")
      .single(),
  );
  announce();
  return readMcpServer(row);
}

export async function setMcpServerEnabled(id: string, enabled: boolean): Promise<void> {
  dataOrThrow(await backendClient.from("mcp_servers").update({ enabled }).eq("id", id).select("id"));
  announce();
}

export async function deleteMcpServer(id: string): Promise<void> {
  dataOrThrow(await backendClient.from("mcp_servers").delete().eq("id", id).select("id"));
  announce();
}

export async function setProjectMcpServer(binding: {
  accountId: string;
  projectId: string;
  serverId: string;
  enabled: boolean;
}): Promise<void> {
  dataOrThrow(
    await backendClient
      .from("mcp_project_servers")
      .upsert(
        {
          account_id: binding.accountId,
          project_id: binding.projectId,
          server_id: binding.serverId,
          enabled: binding.enabled,
        },
        { onConflict: "project_id,server_id" },
      )
      .select("project_id"),
  );
  announce();
}

/** The servers and run specs of a project; a failure to load means a turn without MCP. */
export async function loadProjectMcpConfig(
  accountId: string,
  projectId: string,
): Promise<{ servers: McpServer[]; specs: McpServerSpec[] }> {
  try {
    const data = await loadMcpServers(accountId, projectId);
    return { servers: projectMcpServers(data, projectId), specs: projectMcpConfig(data, projectId) };
  } catch {
    return { servers: [], specs: [] };
  }
}
