import { afterEach, describe, expect, it, vi } from "vitest";
import { startSchedulerLoop } from "./schedulerLoop";
import { relayAutonomyWakes } from "./wakeRelay";

const WAIT = { timeout: 10_000 };

/** A window of its own: an event target with the account's relay, and what it heard. */
function openWindow(accountId: string) {
  const target = new EventTarget();
  const heard: string[] = [];
  for (const name of ["plinthwick-autonomy-action-ready", "plinthwick-tasks-changed", "online"])
    target.addEventListener(name, (event) => {
      const projectId = (event as CustomEvent<{ projectId?: string } | null>).detail?.projectId;
      heard.push(projectId ? `${name} ${projectId}` : name);
    });
  opened.push(relayAutonomyWakes(accountId, target));
  return { target, heard };
}

const opened: (() => void)[] = [];
afterEach(() => opened.splice(0).forEach((stop) => stop()));

const raise = (target: EventTarget, name: string, projectId?: string) =>
  target.dispatchEvent(projectId ? new CustomEvent(name, { detail: { projectId } }) : new Event(name));

describe("wakes between the windows of the account", () => {
  it("reach the other window once, with their detail, and never come back to the sender", async () => {
    const main = openWindow("acc");
    const persona = openWindow("acc");
    const otherAccount = openWindow("acc-2");

    raise(main.target, "online"); // the browser raises it in every window itself
    raise(main.target, "plinthwick-autonomy-action-ready");
    await vi.waitFor(() => expect(persona.heard).toContain("plinthwick-autonomy-action-ready"), WAIT);

    // A message the persona window sends after the wake arrives after any echo of it would have.
    raise(persona.target, "plinthwick-tasks-changed", "p1");
    await vi.waitFor(() => expect(main.heard).toContain("plinthwick-tasks-changed p1"), WAIT);

    expect(main.heard).toEqual(["online", "plinthwick-autonomy-action-ready", "plinthwick-tasks-changed p1"]);
    expect(persona.heard).toEqual(["plinthwick-autonomy-action-ready", "plinthwick-tasks-changed p1"]);
    expect(otherAccount.heard).toEqual([]);
  });

  it("wake the scheduler of another window at once instead of after its idle wait", async () => {
    const main = openWindow("acc");
    const persona = openWindow("acc");
    const runTick = vi.fn(async () => false);
    const stopLoop = startSchedulerLoop({ runTick, onOutcome: () => undefined, events: main.target });
    opened.push(stopLoop);
    await vi.waitFor(() => expect(runTick).toHaveBeenCalledTimes(1), WAIT);

    raise(persona.target, "plinthwick-autonomy-action-ready"); // an approval in the persona window
    await vi.waitFor(() => expect(runTick).toHaveBeenCalledTimes(2), WAIT);
  });
});
