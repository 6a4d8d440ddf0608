/** A configured MCP server of the account (or of one of its projects). */
export type McpServer = {
  id: string;
  account_id: string;
  project_id: string | null;
  slug: string;
  name: string;
  description: string;
  transport: "stdio" | "http";
  command: string | null;
  args: string[];
  url: string | null;
  enabled: boolean;
  created_by: string | null;
};

export type McpProjectBinding = { account_id: string; project_id: string; server_id: string; enabled: boolean };

export type McpServersData = { servers: McpServer[]; credentials: never[]; bindings: McpProjectBinding[] };

/** What an agent turn gets of a server. */
export type McpServerSpec = {
  id: string;
  slug: string;
  name: string;
  transport: "stdio" | "http";
  command?: string;
  args?: string[];
  url?: string;
};

export const MCP_SERVERS_CHANGED_EVENT = "mcp-servers-changed";

/** A server row as read: arguments that are not texts dropped. */
export function readMcpServer(row: Record<string, unknown>): McpServer {
  const args = Array.isArray(row.args) ? row.args.filter((arg): arg is string => typeof arg === "string") : [];
  return { ...(row as McpServer), args };
}

/** The enabled servers a project uses: its own, and the account's that a binding enables for it. */
export function projectMcpServers(data: McpServersData, projectId: string): McpServer[] {
  const bound = new Set(
    data.bindings
      .filter((binding) => binding.project_id === projectId && binding.enabled)
      .map((binding) => binding.server_id),
  );
  return data.servers.filter(
    (server) =>
      server.enabled && (server.project_id === projectId || (server.project_id === null && bound.has(server.id))),
  );
}

export function mcpServerSpec(server: McpServer): McpServerSpec {
  const spec: McpServerSpec = { id: server.id, slug: server.slug, name: server.name, transport: server.transport };
  if (server.transport === "stdio") {
    if (server.command) spec.command = server.command;
    spec.args = server.args;
  } else if (server.url) {
    spec.url = server.url;
  }
  return spec;
}

export function projectMcpConfig(data: McpServersData, projectId: string): McpServerSpec[] {
  return projectMcpServers(data, projectId).map(mcpServerSpec);
}

/** How a server's user signs in: through the browser, through the Firebase tool, or not at all. */
export function mcpAuthKind(
  server: Pick<McpServer, "transport" | "url" | "command" | "args">,
): "oauth" | "firebase" | null {
  if (server.transport === "http" && /^https:\/\//i.test(server.url ?? "")) return "oauth";
  const line = [server.command ?? "", ...server.args].join(" ");
  if (/\bfirebase-tools\b/.test(line) && server.args.includes("mcp")) return "firebase";
  return null;
}
