import { afterEach, describe, expect, it, vi } from "vitest";
import { createSchedulerActivity } from "@/features/autopilot";
import { parseWorkerAnswer } from "../model/workerTurn";
import { projectLessonsSchema, runProjectLearning, type LearningServices } from "./projectLearning";

const CHECK = "11111111-1111-4111-8111-111111111111";
const runtime = { provider: "p", model: "m", agentId: "persona", capabilityProfile: null, qualityReview: null };
const claim = {
  id: "r1",
  claim_token: "tok",
  task_id: "t1",
  project_id: "p1",
  report: { checks: [{ id: CHECK, status: "passed" }] },
};
const lesson = (extra: Record<string, unknown> = {}) => ({
  title: "Verifica i file scritti",
  situation: "Quando un task produce file",
  content: "Leggi il file dopo averlo scritto",
  tags: ["file"],
  kind: "lesson",
  checkIds: [CHECK],
  supportingLessonIds: [],
  ...extra,
});

function services(turn: LearningServices["turn"], alive = true) {
  const rpc = vi.fn(async (name: string) => (name === "claim_project_learning" ? claim : null)) as never;
  const update = vi.fn(async (_claim: unknown, values: Record<string, unknown>) =>
    "claimed_at" in values ? alive : true,
  );
  const activity = createSchedulerActivity();
  const fake: LearningServices = {
    rpc,
    runtime: async () => runtime,
    task: async () => ({ name: "Note", description: "Scrivi le note" }),
    lessons: async () => [],
    update,
    turn,
    abortSession: vi.fn(async () => undefined),
    tasksChanged: vi.fn(),
    activity,
  } as LearningServices;
  return { fake, rpc: rpc as unknown as ReturnType<typeof vi.fn>, update, activity };
}

afterEach(() => vi.useRealTimers());

describe("project learning worker", () => {
  it("has nothing to do without a claim", async () => {
    const { fake, rpc } = services(vi.fn());
    rpc.mockResolvedValueOnce(null);
    expect(await runProjectLearning("acc", new AbortController().signal, fake)).toBe(false);
  });

  it("saves the validated lessons with the token, asking the persona with task, report and supplied lessons", async () => {
    const turn = vi.fn(async (_turn: unknown) => ({ lessons: [lesson()] }) as never);
    const { fake, rpc, activity } = services(turn);
    expect(await runProjectLearning("acc", new AbortController().signal, fake)).toBe(true);
    expect(rpc).toHaveBeenCalledWith("save_project_learning", { p_id: "r1", p_token: "tok", p_lessons: [lesson()] });
    expect(turn.mock.calls[0][0]).toMatchObject({
      sessionKey: "project-learning:r1:tok",
      mode: "ask",
      data: { task: { name: "Note", description: "Scrivi le note" }, report: claim.report, suppliedLessons: [] },
    });
    expect(activity.read().last).toMatchObject({ kind: "project-learning", unitId: "r1", error: null });
  });

  it.each([
    ["no lessons", { lessons: [] }, true],
    ["four lessons", { lessons: [lesson(), lesson(), lesson(), lesson()] }, false],
    ["two checkIds", { lessons: [lesson({ checkIds: [CHECK, CHECK] })] }, false],
    ["no checkIds", { lessons: [lesson({ checkIds: [] })] }, false],
    ["another kind", { lessons: [lesson({ kind: "rule" })] }, false],
  ])("holds the answer to the lessons schema: %s", (_name, answer, valid) => {
    const parse = () => parseWorkerAnswer(JSON.stringify(answer), projectLessonsSchema);
    if (valid) expect(parse()).toEqual(answer);
    else expect(parse).toThrow();
  });

  it("marks the review failed with the failure cut to 1000 characters, and shows it as the lease's result", async () => {
    const { fake, rpc, update, activity } = services(async () => {
      throw new Error("x".repeat(1500));
    });
    expect(await runProjectLearning("acc", new AbortController().signal, fake)).toBe(true);
    expect(rpc).not.toHaveBeenCalledWith("save_project_learning", expect.anything());
    expect(update).toHaveBeenCalledWith(claim, { extraction_status: "failed", extraction_error: "x".repeat(1000) });
    expect(activity.read().last?.error).toBe("x".repeat(1000));
  });

  it("aborts the persona's session when the keep-alive finds the review no longer running", async () => {
    vi.useFakeTimers();
    let release!: () => void;
    const { fake } = services(
      () =>
        new Promise((_, reject) => {
          release = () => reject(new Error("interrotto"));
        }),
      false,
    );
    const run = runProjectLearning("acc", new AbortController().signal, fake);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(fake.abortSession).toHaveBeenCalledWith("project-learning:r1:tok");
    release();
    expect(await run).toBe(true);
  });
});
