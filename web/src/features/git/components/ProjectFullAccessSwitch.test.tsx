import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";
import { loadPersistentStore } from "@/platform/store/persistentStore";

import { ProjectFullAccessSwitch } from "./ProjectFullAccessSwitch";

describe("ProjectFullAccessSwitch", () => {
  it("is disabled with the unavailable hint when the sandbox status cannot be read", async () => {
    const fake = installFakeShell();
    fake.handle("pi_isolation_status", () => {
      throw "host down";
    });
    await loadPersistentStore();
    render(<ProjectFullAccessSwitch projectId="p1" scope={null} />);
    await waitFor(() => expect(screen.getByRole("switch")).toHaveProperty("disabled", true));
    expect(screen.getByText(/Il sandbox della CLI non è disponibile/)).toBeTruthy();
  });

  it("stores full access as an entry and removes it when turned off", async () => {
    delete window.__PLINTHWICK_SHELL__;
    vi.stubGlobal("fetch", async () => new Response(JSON.stringify({ kind: "bwrap", tool: "bwrap" })));
    render(<ProjectFullAccessSwitch projectId="p1" scope={null} />);
    const toggle = screen.getByRole("switch");
    await waitFor(() => expect(toggle).toHaveProperty("disabled", false));
    fireEvent.click(toggle);
    expect(window.localStorage.getItem("plinthwick-code-project-isolation")).toBe('{"p1":"none"}');
    expect(screen.getByText(/stessi poteri del tuo utente/)).toBeTruthy();
    fireEvent.click(toggle);
    expect(window.localStorage.getItem("plinthwick-code-project-isolation")).toBe("{}");
    vi.unstubAllGlobals();
  });
});
