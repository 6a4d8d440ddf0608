import { describe, expect, it, vi } from "vitest";
import {
  parseDesktopQueueRun,
  serveDesktopQueueRun,
  type DesktopQueueRun,
  type ServeQueueRunOptions,
} from "./queueRunServe";

const run: DesktopQueueRun = {
  id: "q1",
  runner_id: "r1",
  account_id: "acc",
  project_ids: ["p1", "p2"],
  status: "pending",
  message: null,
  requested_by: "u2",
};

function options(overrides: Partial<ServeQueueRunOptions> & { folders?: string[]; busy?: string[] } = {}) {
  const { folders = ["p1", "p2"], busy = [], ...rest } = overrides;
  const settle = vi.fn(async () => true);
  const startQueue = vi.fn(async () => undefined);
  const served: ServeQueueRunOptions = {
    run,
    activeRunnerId: "r1",
    userId: "u1",
    requesterName: "Bea",
    gitUser: null,
    loadProjects: async (ids) =>
      ids.map((id) => ({
        id,
        name: id === "p1" ? "Sito" : "Blog",
        description: id === "p1" ? "Il sito del negozio" : null,
        git_primary_branch: "main",
      })),
    localPathFor: (id) => (folders.includes(id) ? `/w/${id}` : null),
    isBusy: (id) => busy.includes(id),
    startQueue,
    settle,
    ...rest,
  };
  return { served, settle: (rest.settle as typeof settle) ?? settle, startQueue };
}

describe("serveDesktopQueueRun", () => {
  it.each([
    ["no folder anywhere", { folders: [] }, "Su questo computer non c’è la cartella dei progetti in coda."],
    ["one without folder, one busy", { folders: ["p2"], busy: ["p2"] }, "L’agente è già al lavoro su questo computer."],
  ])("refuses: %s", async (_label, setup, text) => {
    const { served, settle, startQueue } = options(setup);
    expect(await serveDesktopQueueRun(served)).toBe("failed");
    expect(settle).toHaveBeenCalledWith("q1", "failed", text);
    expect(startQueue).not.toHaveBeenCalled();
  });

  it("accepts naming the project left out and starts the other's queue for the requester", async () => {
    const { served, settle, startQueue } = options({ folders: ["p1"] });
    expect(await serveDesktopQueueRun(served)).toBe("accepted");
    expect(settle).toHaveBeenCalledWith("q1", "accepted", "Senza cartella: Blog");
    expect(startQueue).toHaveBeenCalledTimes(1);
    expect(startQueue.mock.calls[0]).toMatchObject([
      {
        projectId: "p1",
        projectDescription: "Il sito del negozio",
        localPath: "/w/p1",
        assigneeUserId: "u2",
        desktopQueueRunId: "q1",
        remoteRun: { requestId: "q1", requesterId: "u2", requesterName: "Bea", isolated: true },
      },
    ]);
  });

  it("starts nothing when the requester already gave up", async () => {
    const settle = vi.fn(async () => false);
    const { served, startQueue } = options({ settle });
    expect(await serveDesktopQueueRun(served)).toBe("ignored");
    expect(startQueue).not.toHaveBeenCalled();
  });

  it.each([
    ["another runner's run", { activeRunnerId: "r9" }],
    ["no active runner", { activeRunnerId: null }],
    ["a run already answered", { run: { ...run, status: "failed" as const } }],
  ])("ignores %s", async (_label, setup) => {
    const { served, settle } = options(setup);
    expect(await serveDesktopQueueRun(served)).toBe("ignored");
    expect(settle).not.toHaveBeenCalled();
  });
});

describe("parseDesktopQueueRun", () => {
  it.each([
    ["an empty project list", { project_ids: [] }],
    ["a status it does not know", { status: "running" }],
    ["no requester", { requested_by: "" }],
  ])("refuses a row with %s", (_label, change) => {
    expect(parseDesktopQueueRun({ ...run, ...change })).toBeNull();
  });

  it("keeps only the text project ids", () => {
    expect(parseDesktopQueueRun({ ...run, project_ids: ["p1", 3, ""] })?.project_ids).toEqual(["p1"]);
  });
});
