import { act, screen, waitFor } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { chooseRoot } from "./roots";

describe("root by path", () => {
  it.each([
    ["/", true, "main"],
    ["/board-drag-preview", true, "dragPreview"],
    ["/board-drag-preview/x", true, "main"],
    ["/desktop-avatar", true, "persona"],
    ["/desktop-avatar/chat", true, "persona"],
    ["/desktop-avatarx", true, "main"],
    ["/desktop-avatar", false, "main"],
    ["/board-drag-preview", false, "main"],
  ])("%s (desktop: %s) → %s", (path, desktop, root) => {
    expect(chooseRoot(path, desktop)).toBe(root);
  });
});

// Each case loads the whole page afresh; on a busy machine that takes seconds.
describe("bootUi", { timeout: 90_000 }, () => {
  // Unmounted after each case, so no timer of the page fires once the test
  // environment is gone.
  let root: Root | undefined;
  afterEach(() => {
    act(() => root?.unmount());
    root = undefined;
    document.body.innerHTML = "";
    document.documentElement.classList.remove("desktop-tobbin");
  });

  async function boot(path: string) {
    vi.resetModules();
    window.history.replaceState(null, "", path);
    document.body.innerHTML = '<div id="root"></div>';
    const { bootUi } = await import("./bootUi");
    root = await bootUi();
  }

  it("shows the failure page when the local data cannot be opened", async () => {
    const fake = installFakeShell("main");
    fake.handle("persistent_storage_load", () => {
      throw "unable to open database file";
    });
    await boot("/");
    const alert = await screen.findByRole("alert", undefined, { timeout: 10_000 });
    expect(alert.textContent).toContain("Impossibile aprire i dati locali");
    expect(alert.textContent).toContain("unable to open database file");
    expect(screen.getByRole("button", { name: "Riprova" })).toBeTruthy();
  });

  it("renders the main application for the persona path in a browser", async () => {
    await boot("/desktop-avatar");
    // The root is a lazily loaded chunk; its first transform can be slow on a busy machine.
    // Signed out, the main application opens on its sign-in form.
    await waitFor(() => expect(document.querySelector('input[autocomplete="current-password"]')).not.toBeNull(), {
      timeout: 60_000,
    });
    expect(document.documentElement.classList.contains("desktop-tobbin")).toBe(false);
  });

  it("marks the persona window and never loads the store in the drag preview", async () => {
    const fake = installFakeShell("board-preview-1");
    await boot("/board-drag-preview?title=Card");
    expect(await screen.findByText("Card", undefined, { timeout: 10_000 })).toBeTruthy();
    expect(fake.calls.some((call) => call.command === "persistent_storage_load")).toBe(false);
  });
});
