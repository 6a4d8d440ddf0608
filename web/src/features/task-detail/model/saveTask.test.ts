import { describe, expect, it } from "vitest";
import { saveEditedTask, type TaskSaveSteps } from "./saveTask";
import { newTaskFormValues, type TaskFormValues } from "./taskForm";

function recordingSteps(overrides: Partial<Record<keyof TaskSaveSteps, () => Promise<unknown>>> = {}) {
  const calls: string[] = [];
  // Each step answers what its override answers, else the given answer.
  const step =
    (name: keyof TaskSaveSteps, answer: unknown = undefined) =>
    async (): Promise<never> => {
      calls.push(name);
      const override = overrides[name];
      return (override ? await override() : answer) as never;
    };
  const steps: TaskSaveSteps = {
    saveFields: step("saveFields"),
    enterColumn: step("enterColumn", true),
    saveStatus: step("saveStatus"),
    submitApproval: step("submitApproval"),
    saveTags: step("saveTags"),
    afterMoved: step("afterMoved"),
    warn: (key) => calls.push(`warn ${key}`),
  };
  return { calls, steps };
}

const values = (status: string): TaskFormValues => ({
  ...newTaskFormValues({ column: status, assigneeIds: [], gitEnabled: false, baseBranch: null }),
  name: "Home page",
});

describe("saving an edited task", () => {
  it("saves the fields before the new column's entry step, and the status only after it", async () => {
    const { calls, steps } = recordingSteps();
    expect(await saveEditedTask("todo", values("rilascio"), steps)).toBe("saved");
    expect(calls).toEqual(["saveFields", "enterColumn", "saveStatus", "submitApproval", "saveTags", "afterMoved"]);
  });

  it("runs no entry step when the column stays", async () => {
    const { calls, steps } = recordingSteps();
    await saveEditedTask("todo", values("todo"), steps);
    expect(calls).toEqual(["saveFields", "submitApproval", "saveTags"]);
  });

  it("stops with the status unsaved when the entry step refuses (a declined merge)", async () => {
    const { calls, steps } = recordingSteps({ enterColumn: async () => false });
    expect(await saveEditedTask("todo", values("rilascio"), steps)).toBe("stopped");
    expect(calls).toEqual(["saveFields", "enterColumn"]);
  });

  it("never merges when the fields could not be saved", async () => {
    const { calls, steps } = recordingSteps({
      saveFields: async () => {
        throw new Error("refused");
      },
    });
    await expect(saveEditedTask("todo", values("rilascio"), steps)).rejects.toThrow("refused");
    expect(calls).toEqual(["saveFields"]);
  });

  it("fails on a refused approval decision, before the tags", async () => {
    const { calls, steps } = recordingSteps({
      submitApproval: async () => {
        throw new Error("stale");
      },
    });
    await expect(saveEditedTask("todo", values("todo"), steps)).rejects.toThrow("stale");
    expect(calls).toEqual(["saveFields", "submitApproval"]);
  });

  it("reports failed tags and a failed column follow-up, and the save stands", async () => {
    const failing = async () => {
      throw new Error("down");
    };
    const { calls, steps } = recordingSteps({ saveTags: failing, afterMoved: failing });
    expect(await saveEditedTask("todo", values("doing"), steps)).toBe("saved");
    expect(calls.filter((call) => call.startsWith("warn"))).toEqual([
      "warn tasks.saveTagsFailed",
      "warn tasks.saveColumnFailed",
    ]);
  });
});
