import { describe, expect, it } from "vitest";
import { extractMcpActions, mcpActionProtocol, taskMcpActions } from "./actionBlock";
import { parseMcpCommand, shellCommandLine } from "./commandLine";
import { mcpAuthKind, projectMcpServers, type McpServer } from "./mcpServers";
import { uniqueMcpSlug } from "./slugs";

const server = (overrides: Partial<McpServer>): McpServer => ({
  id: "s1",
  account_id: "a",
  project_id: null,
  slug: "fs",
  name: "Filesystem",
  description: "",
  transport: "stdio",
  command: "npx",
  args: [],
  url: null,
  enabled: true,
  created_by: null,
  ...overrides,
});

const fence = (json: string) => "```plinthwick-mcp-actions\n" + json + "\n```";
const action = (serverId: string, label = "Apri", instruction = "Apri la PR") => ({ serverId, label, instruction });
const block = (actions: unknown[], extra: Record<string, unknown> = {}) =>
  fence(JSON.stringify({ version: 1, actions, ...extra }));

describe("slugs", () => {
  it.each<[string, string[], string]>([
    ["Brave Search", [], "brave-search"],
    ["Brave Search", ["brave-search"], "brave-search-2"],
    ["Brave Search", ["brave-search", "brave-search-2"], "brave-search-3"],
    ["Città Ünïcode", [], "citta-unicode"],
    ["!!!", [], "mcp"],
    ["x", [], "mcp"],
    ["a".repeat(80), [], "a".repeat(64)],
    ["a".repeat(80), ["a".repeat(64)], `${"a".repeat(62)}-2`],
  ])("%s among %j is %s", (name, taken, slug) => {
    expect(uniqueMcpSlug(name, taken)).toBe(slug);
  });
});

describe("command lines", () => {
  it("keeps quoted runs whole and shows them quoted again", () => {
    expect(parseMcpCommand(` npx -y "@scope/server fs" '/my dir' `)).toEqual({
      command: "npx",
      args: ["-y", "@scope/server fs", "/my dir"],
    });
    expect(shellCommandLine("npx", ["-y", "a b", 'say "hi"'])).toBe('npx -y "a b" "say \\"hi\\""');
    expect(parseMcpCommand("   ")).toEqual({ error: "Indica il comando del server MCP" });
    expect(parseMcpCommand("x".repeat(301))).toEqual({ error: "Comando troppo lungo" });
    expect(parseMcpCommand(`npx ${"y".repeat(501)}`)).toEqual({ error: "Argomento troppo lungo" });
  });

  it("tells how a server signs in", () => {
    expect(mcpAuthKind(server({ transport: "http", url: "HTTPS://mcp.example.test" }))).toBe("oauth");
    expect(mcpAuthKind(server({ command: "npx", args: ["-y", "firebase-tools@latest", "mcp"] }))).toBe("firebase");
    expect(mcpAuthKind(server({ transport: "http", url: "http://localhost:9" }))).toBeNull();
  });
});

describe("the servers of a project", () => {
  it("offers its own servers and the account's it enabled, never one disabled for the whole account", () => {
    const data = {
      servers: [
        server({ id: "own", project_id: "p" }),
        server({ id: "bound" }),
        server({ id: "unbound" }),
        server({ id: "off", enabled: false }),
        server({ id: "other", project_id: "q" }),
      ],
      credentials: [],
      bindings: [
        { account_id: "a", project_id: "p", server_id: "bound", enabled: true },
        { account_id: "a", project_id: "p", server_id: "off", enabled: true },
        { account_id: "a", project_id: "p", server_id: "unbound", enabled: false },
      ],
    };
    expect(projectMcpServers(data, "p").map((item) => item.id)).toEqual(["own", "bound"]);
  });
});

describe("the action block", () => {
  const specs = [{ id: "gh" }, { id: "fs" }];

  it.each([
    ["valid", `Fatto.\n\n${block([action("gh")])}\n`, "Fatto.", [action("gh")]],
    ["six actions", `Fatto.\n${block(Array.from({ length: 6 }, () => action("gh")))}`, "Fatto.", null],
    ["an extra key", `Fatto.\n${block([{ ...action("gh"), url: "x" }])}`, "Fatto.", null],
    ["an extra top key", `Fatto.\n${block([action("gh")], { note: 1 })}`, "Fatto.", null],
    ["an unknown server", `Fatto.\n${block([action("gh"), action("nope")])}`, "Fatto.", [action("gh")]],
    [
      "the same request twice",
      `Fatto.\n${block([action("gh", "A"), action("gh", "B")])}`,
      "Fatto.",
      [action("gh", "A")],
    ],
    ["text after the block", `Fatto.\n${block([action("gh")])}\naltro`, "Fatto.", null],
    ["a block inside a line", `Vedi ${block([action("gh")])}`, `Vedi ${block([action("gh")])}`, null],
    ["broken JSON", `Fatto.\n${fence("{oops")}`, "Fatto.", null],
  ])("%s", (_name, text, content, actions) => {
    const extracted = extractMcpActions(text, specs);
    expect(extracted.content).toBe(content);
    expect(extracted.metadata?.mcp_actions.actions ?? null).toEqual(actions);
  });

  it("turns stored actions into buttons only for enabled servers", () => {
    const metadata = { mcp_actions: { version: 1, actions: [action("gh"), action("fs"), { serverId: "gh" }] } };
    const buttons = taskMcpActions(metadata, [server({ id: "gh" }), server({ id: "fs", enabled: false })]);
    expect(buttons.map((button) => button.id)).toEqual(["gh:0"]);
  });

  it("explains itself only to projects that have servers", () => {
    expect(mcpActionProtocol([])).toBe("");
    const protocol = mcpActionProtocol([{ id: "gh", slug: "github", name: "GitHub", transport: "http" }]);
    expect(protocol).toContain('Configured MCP servers: [{"id":"gh","name":"GitHub","slug":"github"}]');
    expect(protocol).toContain('```plinthwick-mcp-actions\n{"version":1,"actions":[]}\n```');
  });
});
