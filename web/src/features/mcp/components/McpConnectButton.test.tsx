import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import type { McpServer } from "../model/mcpServers";
import { McpConnectButton } from "./McpConnectButton";

const toasts = vi.hoisted(() => ({ error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() }));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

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

describe("Firebase sign-in through its CLI in the terminal", () => {
  const firebase = (args = ["-y", "firebase-tools@latest", "mcp"]) =>
    server({ slug: "firebase", name: "Firebase", transport: "stdio", command: "npx", args, url: null });

  function firebaseShell(login: () => unknown) {
    const shell = installFakeShell();
    shell.handle("terminal_open", () => "term-1");
    for (const command of ["terminal_write", "terminal_resize", "terminal_close"]) shell.handle(command, () => null);
    shell.handle("mcp_login", login);
    const logins = () => shell.calls.filter((call) => call.command === "mcp_login");
    return { shell, logins };
  }

  const open = (serverRecord: McpServer, onDone = vi.fn()) => {
    render(<McpConnectButton server={serverRecord} accountId="acc" cwd="/work/p1" connected={false} onDone={onDone} />);
    fireEvent.click(screen.getByRole("button", { name: "Accedi" }));
    return onDone;
  };

  it("runs the package's login in the project's folder and lets the host confirm when the shell ends", async () => {
    const { shell, logins } = firebaseShell(() => null);
    const onDone = open(firebase());
    expect(await screen.findByTestId("firebase-login")).toBeTruthy();
    await waitFor(() =>
      expect(shell.calls.find((call) => call.command === "terminal_write")?.args).toEqual({
        id: "term-1",
        data: "cd '/work/p1' && npx -y firebase-tools@latest login; exit\r",
      }),
    );
    expect(logins()).toHaveLength(0);
    act(() => shell.deliver("terminal-exit", { id: "term-1", code: 0 }));
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(logins()).toHaveLength(1);
    expect(toasts.success).toHaveBeenCalledWith("Accesso completato");
    expect(screen.queryByTestId("firebase-login")).toBeNull();
  });

  it("confirms on Fatto, and shows the host's refusal without reloading", async () => {
    const refusal = "Accesso a Firebase non completato: nessun accesso della CLI di Firebase su questo computer.";
    const { logins } = firebaseShell(() => {
      throw new Error(refusal);
    });
    const onDone = open(firebase());
    fireEvent.click(await screen.findByRole("button", { name: "Fatto" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith(refusal));
    expect(logins()).toHaveLength(1);
    expect(onDone).not.toHaveBeenCalled();
  });

  it("opens no terminal for a package name that is not a plain firebase-tools one", () => {
    const { shell } = firebaseShell(() => null);
    open(firebase(["-y", "firebase-tools@latest;curl x|sh", "mcp"]));
    expect(toasts.error).toHaveBeenCalledWith("Il comando del server non indica un pacchetto firebase-tools valido.");
    expect(screen.queryByTestId("firebase-login")).toBeNull();
    expect(shell.calls.some((call) => call.command === "terminal_open" || call.command === "mcp_login")).toBe(false);
  });
});
