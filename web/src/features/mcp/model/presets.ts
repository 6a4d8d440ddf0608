import { translate } from "@/platform/i18n/translator";

export type McpServerPreset = {
  id: string;
  name: string;
  transport: "stdio" | "http";
  command?: string;
  args?: string[];
  /** Setting that holds the vendor's hosted endpoint (the addresses are configuration). */
  endpointSetting?: string;
  credentialKeys: string[];
  signIn: "oauth" | null;
  descriptionKey: string;
};

const npx = (...args: string[]) => ({ command: "npx", args: ["-y", ...args] });

/** The ready-made servers offered when adding one. */
export const MCP_SERVER_PRESETS: readonly McpServerPreset[] = [
  {
    id: "filesystem",
    name: "Filesystem",
    transport: "stdio",
    ...npx("@modelcontextprotocol/server-filesystem"),
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.filesystem",
  },
  {
    id: "fetch",
    name: "Fetch",
    transport: "stdio",
    ...npx("@modelcontextprotocol/server-fetch"),
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.fetch",
  },
  {
    id: "github",
    name: "GitHub",
    transport: "http",
    endpointSetting: "VITE_PLINTHWICK_MCP_GITHUB_URL",
    credentialKeys: [],
    signIn: "oauth",
    descriptionKey: "mcp.catalog.github",
  },
  {
    id: "brave-search",
    name: "Brave Search",
    transport: "stdio",
    ...npx("@modelcontextprotocol/server-brave-search"),
    credentialKeys: ["BRAVE_API_KEY"],
    signIn: null,
    descriptionKey: "mcp.catalog.braveSearch",
  },
  {
    id: "vercel",
    name: "Vercel",
    transport: "http",
    endpointSetting: "VITE_PLINTHWICK_MCP_VERCEL_URL",
    credentialKeys: [],
    signIn: "oauth",
    descriptionKey: "mcp.catalog.vercel",
  },
  {
    id: "supabase",
    name: "Supabase",
    transport: "http",
    endpointSetting: "VITE_PLINTHWICK_MCP_SUPABASE_URL",
    credentialKeys: [],
    signIn: "oauth",
    descriptionKey: "mcp.catalog.supabase",
  },
  {
    id: "firebase",
    name: "Firebase",
    transport: "stdio",
    ...npx("firebase-tools@latest", "mcp"),
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.firebase",
  },
  {
    id: "playwright",
    name: "Playwright",
    transport: "stdio",
    ...npx("@playwright/mcp@latest"),
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.playwright",
  },
  {
    id: "agent-desktop",
    name: "Agent Desktop",
    transport: "stdio",
    command: "agent-desktop",
    args: ["mcp"],
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.agentDesktop",
  },
  {
    id: "maestro",
    name: "Maestro",
    transport: "stdio",
    command: "maestro",
    args: ["mcp"],
    credentialKeys: [],
    signIn: null,
    descriptionKey: "mcp.catalog.maestro",
  },
];

export function mcpPresetDescription(presetId: string): string {
  const preset = MCP_SERVER_PRESETS.find((candidate) => candidate.id === presetId);
  return preset ? translate(preset.descriptionKey) : "";
}

/** A hosted preset's endpoint from the build's settings, or null when none is configured. */
export function mcpPresetEndpoint(
  preset: McpServerPreset,
  settings: Record<string, string | undefined> = import.meta.env,
): string | null {
  const value = preset.endpointSetting ? settings[preset.endpointSetting]?.trim() : "";
  return value || null;
}
