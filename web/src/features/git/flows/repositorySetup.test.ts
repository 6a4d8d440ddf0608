import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";

const { toasts, askConfirmation } = vi.hoisted(() => ({
  toasts: { success: vi.fn() },
  askConfirmation: vi.fn(),
}));
vi.mock("@/features/toasts", () => ({ toast: toasts }));
vi.mock("@/ui/confirm", () => ({ askConfirmation: (...args: unknown[]) => askConfirmation(...args) }));

const {
  initializeProjectFolderGit,
  ProjectGitInitCancelledError,
  projectIsolationLevel,
  setProjectIsolationLevel,
  remoteRequestRefusal,
} = await import("./repositorySetup");

beforeEach(() => {
  askConfirmation.mockReset();
  toasts.success.mockReset();
});

function repository(needsInitialization: boolean) {
  const fake = installFakeShell();
  fake.handle("git_ensure_repo", (args) => ({
    initialized: args.initialize === true,
    needsInitialization: needsInitialization && args.initialize !== true,
  }));
  return fake;
}

describe("initializeProjectFolderGit", () => {
  it("asks nothing for a folder that already is a repository", async () => {
    repository(false);
    await expect(initializeProjectFolderGit(" /repo ")).resolves.toEqual({ folder: "/repo", initialized: false });
    expect(askConfirmation).not.toHaveBeenCalled();
  });

  it("runs git init after the user agrees, and tells so", async () => {
    const fake = repository(true);
    askConfirmation.mockResolvedValue(true);
    await expect(initializeProjectFolderGit("/repo")).resolves.toEqual({ folder: "/repo", initialized: true });
    expect(askConfirmation.mock.calls[0][0]).toBe(
      "La cartella scelta non contiene un repository Git. Vuoi eseguire git init in questo percorso?\n\n/repo",
    );
    expect(askConfirmation.mock.calls[0][1]).toMatchObject({ confirmLabel: "Esegui git init", destructive: false });
    expect(fake.calls.map((call) => call.args.initialize)).toEqual([false, true]);
    expect(toasts.success).toHaveBeenCalledWith("Repository Git inizializzato nella cartella");
  });

  it("fails with the cancellation error when the user declines, and checks nothing without a folder or outside the app", async () => {
    repository(true);
    askConfirmation.mockResolvedValue(false);
    const declined = await initializeProjectFolderGit("/repo").catch((error: unknown) => error);
    expect(declined).toBeInstanceOf(ProjectGitInitCancelledError);
    expect(declined).toMatchObject({ name: "ProjectGitInitCancelledError", message: "Git initialization cancelled" });
    await expect(initializeProjectFolderGit("  ")).resolves.toEqual({ folder: null, initialized: false });
    delete window.__PLINTHWICK_SHELL__;
    await expect(initializeProjectFolderGit("/repo")).resolves.toEqual({ folder: "/repo", initialized: false });
  });
});

describe("isolation", () => {
  it("keeps full access as an entry and the light default as none", async () => {
    expect(projectIsolationLevel("p1", "me")).toBe("light");
    await setProjectIsolationLevel("p1", "none", "me");
    expect(projectIsolationLevel("p1", "me")).toBe("none");
    await setProjectIsolationLevel("p1", "light", "me");
    expect(projectIsolationLevel("p1", "me")).toBe("light");
    expect(window.localStorage.getItem("plinthwick-code-project-isolation:me")).toBe("{}");
  });

  it("refuses other members' requests unless they may use the computer and runs are in containers", async () => {
    const fake = installFakeShell();
    fake.handle("pi_isolation_status", () => {
      throw "host down";
    });
    expect(await remoteRequestRefusal(true, false)).toBeNull();
    expect(await remoteRequestRefusal(false, false)).toBe("Non sei autorizzato a usare questo computer");
    expect(await remoteRequestRefusal(false, true)).toMatch(/solo dentro Docker/);
    fake.handle("pi_isolation_status", () => ({ kind: "bwrap", remote: { kind: "container" } }));
    expect(await remoteRequestRefusal(false, true)).toBeNull();
  });
});
