import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import {
  installEnvTool,
  loadDesktopEnvStatus,
  needsSetupWizard,
  SETUP_FLAGS,
  type DesktopEnvStatus,
} from "./desktopEnv";

const READY: DesktopEnvStatus = {
  ready: true,
  os: "linux",
  git: { installed: true },
  node: { preference: "bundled", ready: true, bundled: { available: true }, system: { available: false } },
};

function setFlags(...keys: string[]) {
  for (const key of keys) window.localStorage.setItem(key, "1");
}

afterEach(() => vi.useRealTimers());

describe("environment status", () => {
  it("is ready at once in a browser, without asking anything", async () => {
    expect((await loadDesktopEnvStatus()).ready).toBe(true);
  });

  it("reads a missing command as not ready, with its error text", async () => {
    installFakeShell("main");
    const status = await loadDesktopEnvStatus();
    expect(status.ready).toBe(false);
    expect(status.node.error).toBe("unknown command desktop_env_status");
  });

  it("gives up after six seconds with the slow-check text", async () => {
    vi.useFakeTimers();
    installFakeShell("main").handle("desktop_env_status", () => new Promise(() => undefined));
    const loading = loadDesktopEnvStatus();
    await vi.advanceTimersByTimeAsync(6_000);
    expect((await loading).node.error).toBe("Verifica ambiente troppo lenta.");
  });
});

describe("setup needed", () => {
  it.each([
    ["not ready", { ...READY, ready: false }, [SETUP_FLAGS.permissionsSeen, SETUP_FLAGS.agentsSeen], true],
    ["permissions never confirmed", READY, [SETUP_FLAGS.agentsSeen], true],
    ["agents step never seen", READY, [SETUP_FLAGS.permissionsSeen], true],
    [
      "docker missing, prompt unseen",
      { ...READY, docker: { installed: false } },
      [SETUP_FLAGS.permissionsSeen, SETUP_FLAGS.agentsSeen],
      true,
    ],
    ["docker missing, prompt seen", { ...READY, docker: { installed: false } }, Object.values(SETUP_FLAGS), false],
    ["everything done", READY, [SETUP_FLAGS.permissionsSeen, SETUP_FLAGS.agentsSeen], false],
  ])("%s", (_, status, flags, expected) => {
    setFlags(...flags);
    expect(needsSetupWizard(status as DesktopEnvStatus)).toBe(expected);
  });
});

describe("tool installation", () => {
  it("passes trimmed non-empty lines of any tool while the install runs, then stops listening", async () => {
    const shell = installFakeShell("main");
    const result = { status: READY, pending: false, error: null };
    shell.handle("desktop_env_install", (args) => {
      expect(args).toEqual({ tool: "git" });
      for (const line of ["  a  ", "   ", "b"]) shell.deliver("desktop-env-log", { tool: "docker", line });
      return result;
    });
    const lines: string[] = [];
    expect(await installEnvTool("git", (line) => lines.push(line))).toEqual(result);
    expect(lines).toEqual(["a", "b"]);
    expect(shell.listenerCount("desktop-env-log")).toBe(0);
  });

  it("rejects with the refusal text and still stops listening", async () => {
    const shell = installFakeShell("main");
    shell.handle("desktop_env_install", () => {
      throw new Error("Installazione già in corso.");
    });
    await expect(installEnvTool("docker", () => undefined)).rejects.toThrow("Installazione già in corso.");
    expect(shell.listenerCount("desktop-env-log")).toBe(0);
  });
});
