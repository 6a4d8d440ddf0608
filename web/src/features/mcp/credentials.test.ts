import { describe, expect, it } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import {
  deleteMcpCredential,
  forgetMcpServerCredentials,
  listMcpCredentials,
  listMcpOAuthServers,
  loginMcpServer,
  MCP_DESKTOP_ONLY_MESSAGE,
  setMcpCredential,
} from "./credentials";

const server = { id: "s1", slug: "fs", name: "Filesystem", transport: "stdio" as const, command: "npx", args: [] };

describe("MCP credentials in a browser", () => {
  it("lists nothing, refuses writes and sign-ins, forgets quietly", async () => {
    expect(await listMcpCredentials("a")).toEqual([]);
    expect(await listMcpOAuthServers()).toEqual([]);
    await expect(setMcpCredential({ accountId: "a", serverId: "s1", key: "K", secret: "v" })).rejects.toThrow(
      MCP_DESKTOP_ONLY_MESSAGE,
    );
    await expect(loginMcpServer({ server, accountId: "a" })).rejects.toThrow(MCP_DESKTOP_ONLY_MESSAGE);
    await expect(forgetMcpServerCredentials("s1")).resolves.toBeUndefined();
  });
});

describe("MCP credentials in the desktop application", () => {
  it("sends only the given arguments and reads the host's names back in the web UI's form", async () => {
    const fake = installFakeShell();
    fake.handle("mcp_list_credentials", () => ({
      credentials: [{ id: "c1", serverId: "s1", projectId: null, key: "BRAVE_API_KEY" }],
    }));
    fake.handle("mcp_list_oauth", () => ({}));
    fake.handle("mcp_set_credential", () => null);
    fake.handle("mcp_delete_credential", () => null);
    fake.handle("mcp_login", () => null);

    expect(await listMcpCredentials("a", null)).toEqual([
      { id: "c1", server_id: "s1", project_id: null, key: "BRAVE_API_KEY" },
    ]);
    expect(await listMcpOAuthServers()).toEqual([]);
    await setMcpCredential({ accountId: "a", serverId: "s1", projectId: "", key: "K", secret: "v" });
    await deleteMcpCredential({ accountId: "a", serverId: "s1", projectId: "p1", key: "K" });
    await loginMcpServer({ server, accountId: "a", cwd: "", projectId: "p1" });

    expect(fake.calls.map(({ command, args }) => [command, args])).toEqual([
      ["mcp_list_credentials", { accountId: "a" }],
      ["mcp_list_oauth", {}],
      ["mcp_set_credential", { accountId: "a", serverId: "s1", key: "K", secret: "v" }],
      ["mcp_delete_credential", { accountId: "a", serverId: "s1", projectId: "p1", key: "K" }],
      ["mcp_login", { input: { server, accountId: "a", projectId: "p1" } }],
    ]);
  });
});
