import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { desktopRunnerSharing } from "@/features/project-settings";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { FakeNativeStore, installFakeShell } from "@/test/fakeShell";
import { RunnerSharingSettings } from "./RunnerSharingSection";

const USER = "u1";
const ACCOUNT = "acc-1";

// One local store for the file: the page's mirror of it is loaded once.
const store = new FakeNativeStore();

async function sharingShell(options: { docker?: boolean; login?: () => unknown } = {}) {
  const shell = installFakeShell("main", store);
  await loadPersistentStore();
  await writePersistedSetting(desktopRunnerSharing, [], USER);
  const configured = { claudeCode: false, cursor: false, copilot: false, providers: [] as string[] };
  shell.handle("pi_isolation_status", () => ({
    kind: "none",
    remote: { kind: options.docker ? "container" : "none" },
  }));
  shell.handle("pi_remote_credentials_status", () => configured);
  shell.handle("pi_set_claude_remote_token", () => {
    configured.claudeCode = true;
    return null;
  });
  shell.handle("pi_login", options.login ?? (() => ({ ok: true })));
  shell.handle("pi_cancel_login", () => null);
  return shell;
}

function renderSection() {
  return render(<RunnerSharingSettings accountId={ACCOUNT} userId={USER} accountName="Studio" />);
}

describe("sharing this computer", () => {
  it("shares with the account on the switch and only then shows whether members' runs are isolated", async () => {
    await sharingShell();
    renderSection();
    expect(screen.queryByTestId("runner-sharing-details")).toBeNull();
    expect(screen.getByText(/I membri di Studio possono/)).toBeTruthy();
    act(() => {
      fireEvent.click(screen.getByRole("switch", { name: "Condividi questo computer con il team" }));
    });
    await screen.findByText("Docker non è avviato: i run dei membri verranno rifiutati finché non lo avvii.");
    expect(readPersistedSetting(desktopRunnerSharing, USER)).toEqual([ACCOUNT]);
    act(() => {
      fireEvent.click(screen.getByRole("switch", { name: "Condividi questo computer con il team" }));
    });
    expect(screen.queryByTestId("runner-sharing-details")).toBeNull();
    expect(readPersistedSetting(desktopRunnerSharing, USER)).toEqual([]);
  });

  it("saves a trimmed token once it is not blank and never shows it again", async () => {
    const shell = await sharingShell({ docker: true });
    renderSection();
    act(() => {
      fireEvent.click(screen.getByRole("switch", { name: "Condividi questo computer con il team" }));
    });
    await screen.findByText("Docker avviato: i run dei membri girano in un container isolato.");
    const field = screen.getByTestId("claude-remote-token");
    const input = field.querySelector("input")!;
    const save = () => screen.getAllByRole("button", { name: "Salva token" })[0] as HTMLButtonElement;
    fireEvent.change(input, { target: { value: "   " } });
    expect(save().disabled).toBe(true);
    fireEvent.change(input, { target: { value: "  sk-secret  " } });
    fireEvent.click(save());
    await screen.findByText("Token di Claude Code configurato.");
    expect(shell.calls.find((call) => call.command === "pi_set_claude_remote_token")?.args).toEqual({
      token: "sk-secret",
    });
    expect(document.body.innerHTML).not.toContain("sk-secret");
  });

  it("keeps a failed Cursor login open with its error, and closing it then cancels nothing", async () => {
    const shell = await sharingShell({
      login: () => {
        throw "login rifiutato";
      },
    });
    renderSection();
    act(() => {
      fireEvent.click(screen.getByRole("switch", { name: "Condividi questo computer con il team" }));
    });
    fireEvent.click(await screen.findByRole("button", { name: "Accedi a Cursor" }));
    const dialog = await screen.findByTestId("provider-login");
    await waitFor(() => expect(dialog.textContent).toContain("login rifiutato"));
    fireEvent.click(screen.getAllByRole("button", { name: "Chiudi" }).at(-1)!);
    await waitFor(() => expect(screen.queryByTestId("provider-login")).toBeNull());
    expect(shell.calls.some((call) => call.command === "pi_cancel_login")).toBe(false);
  });
});
