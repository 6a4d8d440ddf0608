import { describe, expect, it } from "vitest";
import { queueStartPlan, type QueueProject } from "./queuePlan";

const project = (id: string, fields: Partial<QueueProject>): QueueProject => ({
  id,
  name: id,
  localPath: "/srv/" + id,
  queueRunning: false,
  queuedCount: 1,
  ...fields,
});

describe("queueStartPlan", () => {
  it("starts the due projects with a folder, names those without and skips running or empty ones", () => {
    const plan = queueStartPlan([
      project("ready", {}),
      project("running", { queueRunning: true }),
      project("empty", { queuedCount: 0 }),
      project("no-folder", { localPath: "  " }),
      project("no-folder-empty", { localPath: null, queuedCount: 0 }),
    ]);
    expect(plan.start.map((entry) => entry.id)).toEqual(["ready"]);
    expect(plan.missingFolder.map((entry) => entry.id)).toEqual(["no-folder"]);
  });
});
