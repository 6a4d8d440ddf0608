import { describe, expect, it } from "vitest";
import { remoteQueueState } from "./remoteQueue";

const pc = (id: string, label: string, projectIds: string[], owner: string | null = null) => ({
  id,
  label,
  platform: "linux",
  owner_name: owner,
  project_ids: projectIds,
});
const base = { accountId: "acc", projectIds: ["p1", "p2"], queuedCount: 2, runners: [pc("r1", "Ufficio", ["p1"])] };

describe("the queue started on another computer", () => {
  it.each([
    { name: "no account", input: { accountId: null }, reason: "queue.noProject" },
    { name: "no project with queued tasks", input: { projectIds: [] }, reason: "queue.noProject" },
    { name: "nothing queued", input: { queuedCount: 0 }, reason: "queue.empty" },
    { name: "runners still loading", input: { runners: [], runnersLoading: true }, reason: "queue.lookingDesktops" },
    { name: "no runner online", input: { runners: [] }, reason: "queue.openDesktop" },
    {
      name: "no runner serving the projects",
      input: { runners: [pc("r1", "Ufficio", ["p9"])] },
      reason: "queue.noComputerForProject",
    },
  ])("is blocked with a reason: $name", ({ input, reason }) => {
    expect(remoteQueueState({ ...base, runnersLoading: false, ...input })).toEqual({ kind: "blocked", reason });
  });

  it("offers each serving runner with only the projects it serves, teammates named with their owner", () => {
    const runners = [pc("r1", "Ufficio", ["p1"]), pc("r2", "Portatile", ["p2", "p3"], "Bea"), pc("r3", "Altro", [])];
    expect(remoteQueueState({ ...base, runners, runnersLoading: false })).toEqual({
      kind: "ready",
      candidates: [
        { id: "r1", name: "Ufficio", platform: "linux", projectIds: ["p1"] },
        { id: "r2", name: "Portatile · Bea", platform: "linux", projectIds: ["p2"] },
      ],
    });
  });
});
