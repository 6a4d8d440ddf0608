import { describe, expect, it, vi } from "vitest";
import type { McpServer } from "./mcpServers";
import {
  installMcpServer,
  removeMcpServer,
  saveMcpCredential,
  type McpActor,
  type McpInstall,
  type McpSettingsServices,
} from "./mcpSettings";

const desktop: McpActor = { accountId: "acc", userId: "u1", desktop: true };
const created = { id: "s9", slug: "brave-search" } as McpServer;

function services(overrides: Partial<McpSettingsServices> = {}): McpSettingsServices {
  return {
    createServer: vi.fn(async () => created),
    deleteServer: vi.fn(async () => undefined),
    setCredential: vi.fn(async () => undefined),
    deleteCredential: vi.fn(async () => undefined),
    forgetServer: vi.fn(async () => undefined),
    ...overrides,
  };
}

const install = (overrides: Partial<McpInstall> = {}): McpInstall => ({
  projectId: null,
  name: " Brave Search ",
  description: "Ricerca sul web.",
  transport: "stdio",
  commandLine: 'npx -y "@modelcontextprotocol/server-brave-search"',
  url: "",
  credentials: [],
  ...overrides,
});

const bundle = {
  servers: [
    { id: "a", slug: "brave-search", project_id: null },
    { id: "b", slug: "fetch", project_id: "p1" },
  ] as McpServer[],
  bindings: [],
  credentials: [],
};

describe("installing an MCP server", () => {
  it("creates it with the parsed command and stores only the complete credential rows", async () => {
    const fake = services();
    const rows = [
      { key: " BRAVE_API_KEY ", secret: " k-1 " },
      { key: "OTHER", secret: "  " },
    ];
    await installMcpServer(install({ credentials: rows }), desktop, bundle, fake);
    expect(fake.createServer).toHaveBeenCalledWith(
      expect.objectContaining({
        name: "Brave Search",
        command: "npx",
        args: ["-y", "@modelcontextprotocol/server-brave-search"],
        url: null,
        createdBy: "u1",
        takenSlugs: ["brave-search"],
      }),
    );
    expect(fake.setCredential).toHaveBeenCalledTimes(1);
    expect(fake.setCredential).toHaveBeenCalledWith({
      accountId: "acc",
      serverId: "s9",
      projectId: null,
      key: "BRAVE_API_KEY",
      secret: "k-1",
    });
  });

  it.each<[string, Partial<McpInstall>, McpActor, string]>([
    ["without an account", {}, { ...desktop, accountId: null }, "Account non disponibile"],
    ["without a name", { name: "  " }, desktop, "Indica un nome"],
    ["without a command", { commandLine: "  " }, desktop, "Indica il comando del server MCP"],
    ["with an address that is not a web one", { transport: "http", url: "ftp://x" }, desktop, "URL MCP non valido"],
    [
      "with credentials in a browser",
      { credentials: [{ key: "K", secret: "v" }] },
      { ...desktop, desktop: false },
      "Le credenziali si salvano su questo computer dall’app Plinthwick Office.",
    ],
  ])("refuses %s and writes nothing", async (_name, overrides, actor, error) => {
    const fake = services();
    await expect(installMcpServer(install(overrides), actor, bundle, fake)).rejects.toThrow(error);
    expect(fake.createServer).not.toHaveBeenCalled();
  });
});

describe("credentials and server removal", () => {
  it.each<[string, string, string | null]>([
    ["1KEY", "v", "Nome credenziale non valido"],
    ["K".repeat(81), "v", "Nome credenziale non valido"],
    ["BRAVE_API_KEY", " ", "Indica il valore della credenziale"],
    ["BRAVE_API_KEY", "v", null],
  ])("key %s", async (key, secret, error) => {
    const fake = services();
    const saving = saveMcpCredential({ serverId: "s1", projectId: null, key, secret }, desktop, fake);
    if (error) await expect(saving).rejects.toThrow(error);
    else await expect(saving).resolves.toBeUndefined();
    expect(fake.setCredential).toHaveBeenCalledTimes(error ? 0 : 1);
  });

  it("forgets a removed server's secrets, and a failure to forget does not undo the removal", async () => {
    const fake = services({ forgetServer: vi.fn(async () => Promise.reject(new Error("host down"))) });
    await expect(removeMcpServer("s1", desktop, fake)).resolves.toBeUndefined();
    expect(fake.deleteServer).toHaveBeenCalledWith("s1");
    expect(fake.forgetServer).toHaveBeenCalledWith("s1");
  });
});
