import { translate } from "@/platform/i18n/translator";
import type { McpServer, McpServerSpec } from "./mcpServers";

export type McpAction = { serverId: string; label: string; instruction: string };
export type McpActionsMetadata = { mcp_actions: { version: 1; actions: McpAction[] } };

const FENCE = "```";
const OPENING = `${FENCE}plinthwick-mcp-actions`;
const MAX_ACTIONS = 5;
const MAX_JSON = 24_000;
const LIMITS = { serverId: 128, label: 120, instruction: 4000 } as const;
const ACTION_KEYS = Object.keys(LIMITS) as Array<keyof typeof LIMITS>;

const ACTION_SCHEMA = {
  type: "object",
  additionalProperties: false,
  required: ["version", "actions"],
  properties: {
    version: { const: 1 },
    actions: {
      type: "array",
      maxItems: MAX_ACTIONS,
      items: {
        type: "object",
        additionalProperties: false,
        required: ACTION_KEYS,
        properties: Object.fromEntries(
          ACTION_KEYS.map((key) => [key, { type: "string", minLength: 1, maxLength: LIMITS[key] }]),
        ),
      },
    },
  },
};

/** The instructions in every system prompt of a project with MCP servers; fixed, in English. */
export function mcpActionProtocol(specs: readonly McpServerSpec[]): string {
  if (!specs.length) return "";
  const servers = specs.map((spec) => ({ id: spec.id, name: spec.name, slug: spec.slug }));
  return [
    "MCP follow-up action response protocol (version 1):",
    "When your final response identifies an outstanding action that the user can request through an available MCP, append exactly one plinthwick-mcp-actions fenced JSON block at the end of the response.",
    "Derive suggestions from the task, repository, conversation and tools actually available to you. Do not suggest completed work, invent tools, or execute a suggested action before the user clicks it. If no relevant follow-up action exists, omit the block.",
    "Each action must contain serverId (the exact ID from the list below), label (a short button label in the user’s language), and instruction (a self-contained request in the user’s language with the relevant files, resources and intended operation). Use only the configured servers below. Maximum 5 actions, label 120 characters, instruction 4000 characters.",
    `Configured MCP servers: ${JSON.stringify(servers)}`,
    `JSON schema: ${JSON.stringify(ACTION_SCHEMA)}`,
    `${OPENING}\n{"version":1,"actions":[]}\n${FENCE}`,
    "The block is machine-readable metadata: keep your normal response outside it. Do not include credentials or secrets in the block. Suggested actions must preserve existing MCP permissions and approvals.",
  ].join("\n\n");
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function hasOnlyKeys(value: Record<string, unknown>, keys: readonly string[]): boolean {
  return Object.keys(value).every((key) => keys.includes(key));
}

/** One action as the rules allow it (trimmed), or null. */
function checkedAction(value: unknown): McpAction | null {
  if (!isRecord(value) || !hasOnlyKeys(value, ACTION_KEYS)) return null;
  const action: Partial<McpAction> = {};
  for (const key of ACTION_KEYS) {
    const text = typeof value[key] === "string" ? value[key].trim() : "";
    if (!text || text.length > LIMITS[key]) return null;
    action[key] = text;
  }
  return action as McpAction;
}

/** The actions of a block, or null when the block breaks a rule. */
export function checkedActions(value: unknown): McpAction[] | null {
  if (!isRecord(value) || !hasOnlyKeys(value, ["version", "actions"]) || value.version !== 1) return null;
  if (!Array.isArray(value.actions) || value.actions.length > MAX_ACTIONS) return null;
  const actions = value.actions.map(checkedAction);
  return actions.every((action): action is McpAction => action !== null) ? actions : null;
}

function blockStart(text: string): number {
  const marker = `${OPENING}\n`;
  let from = 0;
  for (;;) {
    const at = text.indexOf(marker, from);
    if (at < 0) return -1;
    if (at === 0 || text[at - 1] === "\n") return at;
    from = at + 1;
  }
}

function parsedBlock(text: string, start: number): unknown {
  const trimmed = text.replace(/\s+$/, "");
  const closing = `\n${FENCE}`;
  const bodyStart = start + OPENING.length + 1;
  if (!trimmed.endsWith(closing) || trimmed.length - closing.length < bodyStart) return null;
  const json = trimmed.slice(bodyStart, trimmed.length - closing.length);
  if (json.length > MAX_JSON) return null;
  try {
    return JSON.parse(json);
  } catch {
    return null;
  }
}

/** The visible text without the action block, and the block's actions for the run's servers. */
export function extractMcpActions(
  text: string,
  specs: readonly Pick<McpServerSpec, "id">[],
): { content: string; metadata: McpActionsMetadata | null } {
  const start = blockStart(text);
  if (start < 0) return { content: text, metadata: null };
  const content = text.slice(0, start).replace(/\s+$/, "");
  const actions = checkedActions(parsedBlock(text, start)) ?? [];
  const known = new Set(specs.map((spec) => spec.id));
  const seen = new Set<string>();
  const kept = actions.filter((action) => {
    const key = `${action.serverId}\u0000${action.instruction}`;
    if (!known.has(action.serverId) || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return { content, metadata: kept.length ? { mcp_actions: { version: 1, actions: kept } } : null };
}

export type McpActionButton = McpAction & { id: string; server: McpServer };

/** The buttons of a message: actions that still follow the rules and name an enabled server. */
export function taskMcpActions(
  metadata: Record<string, unknown> | null | undefined,
  servers: readonly McpServer[],
): McpActionButton[] {
  const block = metadata?.mcp_actions;
  if (!isRecord(block) || !Array.isArray(block.actions)) return [];
  const buttons: McpActionButton[] = [];
  block.actions.forEach((raw, position) => {
    const action = checkedAction(raw);
    const server = action && servers.find((candidate) => candidate.id === action.serverId && candidate.enabled);
    if (action && server) buttons.push({ ...action, id: `${action.serverId}:${position}`, server });
  });
  return buttons;
}

/** The request a click on an action button sends to the task's agent. */
export function mcpActionPrompt(action: McpAction, server: Pick<McpServer, "name" | "slug">): string {
  return [
    translate("workspace.mcpActionPrompt", { server: server.name, slug: server.slug }),
    action.instruction,
    translate("workspace.mcpActionVerification"),
  ].join("\n\n");
}
