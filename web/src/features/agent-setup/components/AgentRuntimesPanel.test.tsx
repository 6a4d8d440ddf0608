import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import { installFakeShell } from "@/test/fakeShell";
import { terminalOutput } from "@/test/terminalOutput";
import { AgentRuntimesPanel } from "./AgentRuntimesPanel";

function catalogWith(installed: boolean, authenticated = false): AgentCatalog {
  return {
    available: true,
    providers: [
      {
        id: "claude",
        name: "Claude Code",
        authenticated,
        auth: {
          cli: {
            installed,
            path: installed ? "/usr/bin/claude" : null,
            version: installed ? "1.0" : null,
            installCommand: "npm i -g claude",
            loginCommand: "claude login",
            installUrl: "https://example.test/guide",
            canLogout: true,
            supportsMcp: true,
          },
        },
        models: [],
      },
    ],
  };
}

function panelShell() {
  const shell = installFakeShell("main");
  let catalog = catalogWith(false);
  shell.handle("pi_catalog", () => catalog);
  shell.handle("terminal_open", () => "term-1");
  for (const command of ["terminal_write", "terminal_resize", "terminal_close"]) shell.handle(command, () => null);
  const typed = () =>
    shell.calls.filter((call) => call.command === "terminal_write").map((call) => String(call.args.data));
  return { shell, typed, setCatalog: (next: AgentCatalog) => (catalog = next) };
}

const wrapped = (command: string) => `{ ${command}; }; printf '\\nFENNICK_CLI_EXIT:%s\\n' "$?"\r`;

describe("agent runtimes panel", () => {
  it("installs through the terminal, ignores the echo, then chains into the login", async () => {
    const { shell, typed, setCatalog } = panelShell();
    render(<AgentRuntimesPanel />);
    fireEvent.click(await screen.findByRole("button", { name: "Installa" }));
    await waitFor(() => expect(typed()).toEqual([wrapped("npm i -g claude")]));
    expect(screen.getByText("In attesa che finisca…")).toBeTruthy();

    act(() => shell.deliver("terminal-data", terminalOutput("term-1", wrapped("npm i -g claude") + "\n")));
    setCatalog(catalogWith(true));
    act(() => shell.deliver("terminal-data", terminalOutput("term-1", "added 1 package\r\nFENNICK_CLI_EXIT:")));
    act(() => shell.deliver("terminal-data", terminalOutput("term-1", "0\r\n$ ")));
    await waitFor(() => expect(typed()).toEqual([wrapped("npm i -g claude"), wrapped("claude login")]));
  });

  it("marks a failed install and offers its log", async () => {
    const { shell, typed } = panelShell();
    render(<AgentRuntimesPanel />);
    fireEvent.click(await screen.findByRole("button", { name: "Installa" }));
    await waitFor(() => expect(typed()).toHaveLength(1));
    act(() => shell.deliver("terminal-data", terminalOutput("term-1", "FENNICK_CLI_EXIT:1\r\n")));
    fireEvent.click(await screen.findByRole("button", { name: "Log Errore" }));
    expect(screen.getByText("Log in sola lettura dell’operazione non riuscita.")).toBeTruthy();
  });

  it("counts the ready providers", async () => {
    const { setCatalog } = panelShell();
    setCatalog(catalogWith(true, true));
    render(<AgentRuntimesPanel />);
    expect(await screen.findByText("1 di 1 pronte")).toBeTruthy();
    expect(screen.getByText("Pronta per i run dei task.")).toBeTruthy();
  });
});
