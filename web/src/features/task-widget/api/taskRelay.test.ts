import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";
import { installFakeShell } from "@/test/fakeShell";
import type { WorkspaceAction } from "../model/workspaceAction";
import { runWorkspaceAction } from "./runWorkspaceAction";
import {
  RELAY_TIMEOUT_MS,
  TASK_REQUEST_EVENT,
  TASK_RESULT_EVENT,
  relayWorkspaceAction,
  serveWorkspaceRequests,
} from "./taskRelay";

const who = { accountId: "acc", userId: "me" };
const stop: WorkspaceAction = { kind: "stopQueue", projectId: "p", taskIds: ["t"] };
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  vi.useRealTimers();
  delete window.__PLINTHWICK_SHELL__;
});

describe("a relayed action in the persona window", () => {
  let fake: ReturnType<typeof installFakeShell>;
  beforeEach(() => {
    fake = installFakeShell("desktop-avatar");
  });

  const requestId = () => (fake.sent.at(-1)!.payload as { id: string }).id;

  it("goes to the main window and ends with the answer of the same id only", async () => {
    const relayed = relayWorkspaceAction(stop, who);
    let done = false;
    void relayed.then(() => (done = true));
    await flush();
    expect(fake.sent.at(-1)).toMatchObject({
      label: "main",
      event: TASK_REQUEST_EVENT,
      payload: { ...who, action: stop },
    });
    fake.deliver(TASK_RESULT_EVENT, { id: "someone-else" }, "main");
    await flush();
    expect(done).toBe(false);
    fake.deliver(TASK_RESULT_EVENT, { id: requestId() }, "main");
    await relayed;
    expect(fake.listenerCount(TASK_RESULT_EVENT)).toBe(0);
  });

  it("fails with the main window's error text", async () => {
    const relayed = relayWorkspaceAction(stop, who);
    await flush();
    fake.deliver(TASK_RESULT_EVENT, { id: requestId(), error: "Coda non trovata" }, "main");
    await expect(relayed).rejects.toThrow("Coda non trovata");
  });

  it("fails after 30 seconds without an answer, and stops listening", async () => {
    vi.useFakeTimers();
    const relayed = relayWorkspaceAction(stop, who);
    const outcome = expect(relayed).rejects.toThrow(translate("widget.relayTimeout"));
    await vi.advanceTimersByTimeAsync(RELAY_TIMEOUT_MS - 1);
    expect(fake.listenerCount(TASK_RESULT_EVENT)).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(fake.listenerCount(TASK_RESULT_EVENT)).toBe(0);
  });
});

describe("the main window serving relayed actions", () => {
  it.each([
    ["another account", { accountId: "other", userId: "me" }, translate("widget.accountUnavailable"), 0],
    ["another user", { accountId: "acc", userId: "other" }, translate("widget.accountUnavailable"), 0],
    ["an unknown action", { ...who, action: { kind: "format-disk" } }, translate("widget.actionFailed"), 0],
    ["a failing action", { ...who, fail: true }, "Cartella mancante", 1],
    ["its own account and user", who, undefined, 1],
  ])("answers a request for %s", async (_, request, error, runs) => {
    const fake = installFakeShell("main");
    const run = vi.fn(async () => {
      if ("fail" in request) throw new Error("Cartella mancante");
    });
    const stopServing = await serveWorkspaceRequests(() => who, run);
    fake.deliver(TASK_REQUEST_EVENT, { id: "r1", action: stop, ...request }, "desktop-avatar");
    await flush();
    expect(run).toHaveBeenCalledTimes(runs);
    expect(fake.sent).toEqual([
      { label: "desktop-avatar", event: TASK_RESULT_EVENT, payload: error ? { id: "r1", error } : { id: "r1" } },
    ]);
    stopServing();
    expect(fake.listenerCount(TASK_REQUEST_EVENT)).toBe(0);
  });
});

describe("the task's changes asked from the persona window", () => {
  it("travel to the main window, which opens them in its own pages", async () => {
    const changes: WorkspaceAction = { kind: "changes", projectId: "p 1", taskId: "t/2" };
    const persona = installFakeShell("desktop-avatar");
    const relayed = relayWorkspaceAction(changes, who);
    await flush();
    const request = persona.sent.at(-1)!.payload;

    const main = installFakeShell("main");
    const openPath = vi.fn();
    const stopServing = await serveWorkspaceRequests(
      () => who,
      (action) => runWorkspaceAction(action, openPath),
    );
    main.deliver(TASK_REQUEST_EVENT, request, "desktop-avatar");
    await flush();
    expect(openPath).toHaveBeenCalledWith("/projects/p%201?task=t%2F2&changes=1");
    expect(main.sent).toEqual([
      { label: "desktop-avatar", event: TASK_RESULT_EVENT, payload: { id: (request as { id: string }).id } },
    ]);
    persona.deliver(TASK_RESULT_EVENT, main.sent[0]!.payload, "main");
    await relayed;
    stopServing();
  });
});
