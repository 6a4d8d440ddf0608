import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import type { McpServer } from "../model/mcpServers";
import { McpConnectButton } from "./McpConnectButton";

const server = (overrides: Partial<McpServer>): McpServer => ({
  id: "s1",
  account_id: "acc",
  project_id: null,
  slug: "github",
  name: "GitHub",
  description: "",
  transport: "http",
  command: null,
  args: [],
  url: "https://mcp.example.com",
  enabled: true,
  created_by: null,
  ...overrides,
});

describe("MCP sign-in button", () => {
  it.each<[string, Partial<McpServer>]>([
    ["a plain http address", { url: "http://mcp.example.com" }],
    [
      "a local command other than the Firebase tool",
      { transport: "stdio", command: "npx", args: ["-y", "x"], url: null },
    ],
  ])("does not show for %s", (_name, overrides) => {
    installFakeShell();
    const { container } = render(
      <McpConnectButton server={server(overrides)} accountId="acc" connected={false} onDone={() => undefined} />,
    );
    expect(container.innerHTML).toBe("");
  });

  it("signs the server in with its spec and the project, then reloads", async () => {
    const shell = installFakeShell();
    shell.handle("mcp_login", () => null);
    const onDone = vi.fn();
    render(
      <McpConnectButton
        server={server({})}
        accountId="acc"
        projectId="p1"
        cwd="/work/p1"
        connected={false}
        onDone={onDone}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Accedi" }));
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(shell.calls.find((call) => call.command === "mcp_login")?.args).toEqual({
      input: {
        server: {
          id: "s1",
          slug: "github",
          name: "GitHub",
          transport: "http",
          args: [],
          url: "https://mcp.example.com",
        },
        accountId: "acc",
        cwd: "/work/p1",
        projectId: "p1",
      },
    });
  });
});
