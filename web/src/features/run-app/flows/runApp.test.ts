import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeShell, type FakeShell } from "@/test/fakeShell";
import type { RunSnapshot } from "../api";
import { applyRunSnapshot, runAppStore } from "../model/runAppStore";
import { pollRunSessions } from "./polling";
import { chooseRunCommand, closeRunOverlay, restartRunApp, startRunApp } from "./runApp";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

function snapshot(fields: Partial<RunSnapshot> = {}): RunSnapshot {
  return { cwd: "/p", running: false, phase: "exited", command: null, logs: [], ...fields };
}

let shell: FakeShell;
let current: RunSnapshot;

beforeEach(() => {
  toasts.error.mockClear();
  runAppStore.reset();
  current = snapshot();
  shell = installFakeShell();
  shell.handle("detect_project_run", () => ({ commands: [{ display: "npm run dev" }, { display: "make run" }] }));
  shell.handle("stop_project_run", () => (current = snapshot({ cwd: "/p" })));
  shell.handle(
    "start_project_run",
    (args) => (current = snapshot({ running: true, phase: "running", command: String(args.command) })),
  );
  shell.handle("get_project_run", () => current);
});
afterEach(() => runAppStore.reset());

const sent = (command: string) => shell.calls.filter((call) => call.command === command).map((call) => call.args);

describe("the run app", () => {
  it("detects, lets the person pick, then stops the folder's run and starts the chosen command", async () => {
    await startRunApp({ cwd: " /p ", projectName: "Sito", taskId: "t1" });
    expect(runAppStore.getState()).toMatchObject({
      overlayCwd: "/p",
      picking: true,
      commands: [{ display: "npm run dev" }, { display: "make run" }],
    });

    await chooseRunCommand("make run");
    expect(sent("stop_project_run")).toEqual([{ cwd: "/p" }]);
    expect(sent("start_project_run")).toEqual([
      { cwd: "/p", taskId: "t1", forceRestart: true, command: "make run", previewReady: false },
    ]);
    expect(runAppStore.getState()).toMatchObject({ picking: false, previewing: false });
    expect(runAppStore.getState().snapshot).toMatchObject({ running: true, command: "make run" });

    // A restart takes the last command again without the picker.
    await restartRunApp();
    expect(sent("start_project_run").at(-1)).toMatchObject({ command: "make run", taskId: "t1" });
    expect(sent("detect_project_run")).toHaveLength(1);
  });

  it("ignores a second start while detecting and shows the host's reason when nothing was found", async () => {
    const detection = deferred<unknown>();
    shell.handle("detect_project_run", () => detection.promise);
    const first = startRunApp({ cwd: "/p" });
    await startRunApp({ cwd: "/p" });
    detection.resolve({ commands: [], error: "Nessun comando di avvio trovato nel progetto." });
    await first;
    expect(sent("detect_project_run")).toHaveLength(1);
    expect(toasts.error).toHaveBeenCalledWith("Nessun comando di avvio trovato nel progetto.");
    expect(runAppStore.getState()).toMatchObject({ picking: false, detecting: false, commands: [] });
  });

  it("goes back to the picker with a toast when the start fails", async () => {
    shell.handle("start_project_run", () => {
      throw "Comando di avvio sconosciuto: rm -rf /";
    });
    await startRunApp({ cwd: "/p" });
    await chooseRunCommand("npm run dev");
    expect(runAppStore.getState()).toMatchObject({ picking: true, previewing: false });
    expect(toasts.error).toHaveBeenCalledWith("Comando di avvio sconosciuto: rm -rf /");
  });

  it("keeps a running session in the dock when closed and forgets one that only showed the picker", async () => {
    await startRunApp({ cwd: "/p" });
    closeRunOverlay();
    expect(runAppStore.getState().sessions).toEqual([]);

    await startRunApp({ cwd: "/p" });
    await chooseRunCommand("npm run dev");
    closeRunOverlay();
    await pollRunSessions();
    expect(runAppStore.getState()).toMatchObject({ overlayOpen: false });
    expect(runAppStore.getState().sessions.map((session) => session.cwd)).toEqual(["/p"]);

    // Once its run has ended, the next poll lets it go.
    current = snapshot({ phase: "exited" });
    await pollRunSessions();
    expect(runAppStore.getState().sessions).toEqual([]);
  });

  it("takes a snapshot of an unfollowed folder only when it runs or is a start", () => {
    applyRunSnapshot(snapshot({ cwd: "/other" }), false);
    expect(runAppStore.getState().sessions).toEqual([]);
    applyRunSnapshot(snapshot({ cwd: " /other ", running: true, phase: "running" }), false);
    expect(runAppStore.getState().sessions.map((session) => session.cwd)).toEqual(["/other"]);
  });

  it("keeps an event of the run that is further along than the start's reply that follows it", async () => {
    const reply = deferred<RunSnapshot>();
    shell.handle("start_project_run", () => reply.promise);
    await startRunApp({ cwd: "/p" });
    const choosing = chooseRunCommand("npm run dev");
    const run = { running: true, phase: "running" as const, command: "npm run dev", runId: "r1" };
    await vi.waitFor(() => expect(sent("start_project_run")).toHaveLength(1));
    applyRunSnapshot(snapshot({ ...run, revision: 5, logs: [{ t: "", stream: "stdout", text: "ready" }] }), false);
    reply.resolve(snapshot({ ...run, revision: 2 }));
    await choosing;
    const session = runAppStore.getState();
    expect([session.snapshot?.revision, session.previewing, session.picking]).toEqual([5, false, false]);
    // A later snapshot, or one of another run, is taken.
    applyRunSnapshot(snapshot({ ...run, runId: "r2", revision: 1 }), true);
    expect(runAppStore.getState().snapshot?.runId).toBe("r2");
  });

  it("refuses an empty folder", async () => {
    await startRunApp({ cwd: "  " });
    expect(toasts.error).toHaveBeenCalledWith("Indica la cartella del progetto sul tuo PC");
    expect(shell.calls).toEqual([]);
  });
});
