import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeNativeStore, deferred, installFakeShell } from "@/test/fakeShell";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { EMPTY_BOARD_COLUMN_CONFIG, type BoardColumnConfig } from "@/features/tasks";

const rpc = vi.fn();
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));
const { toasts, askChoice } = vi.hoisted(() => ({
  toasts: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() },
  askChoice: vi.fn(),
}));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: toasts }));
vi.mock("@/ui/confirm", () => ({ askChoice: (...args: unknown[]) => askChoice(...args) }));

const { runColumnMerge, isMergeMove } = await import("./columnMerge");
const { mergeQueueEntries } = await import("./mergeQueue");
const { hasTaskMergedMark } = await import("../model/mergedMarks");

const store = new FakeNativeStore();
store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));

const map: BoardColumnConfig = {
  ...EMPTY_BOARD_COLUMN_CONFIG,
  done: "done",
  error: "error",
  actionByKey: { done: "merge", review: "none" },
  mergeByKey: { done: { targetBranch: null, deleteSource: true } },
};

const TASK = {
  id: "t1",
  name: "Login",
  project_id: "p1",
  git_branch: "feature/login-t1",
  git_base_branch: "main",
  git_head_commit: "h1",
};

const TREE = {
  defaultBranch: "main",
  branches: [{ name: "feature/login-t1", parent: "main", merged: false }],
  remoteBranches: [],
  defaultBranchCommits: [],
};

let mergeAnswer: () => unknown = () => ({
  ...TREE,
  mergeResult: { sourceCommit: "h1", targetBranch: "main", targetCommit: "m1" },
  defaultBranch: "main",
});

async function desktop() {
  const fake = installFakeShell("main", store);
  await loadPersistentStore();
  fake.handle("git_fennick_tree", () => TREE);
  fake.handle("git_merge_branches", () => mergeAnswer());
  return fake;
}

function params(fields: Record<string, unknown> = {}) {
  return {
    task: TASK,
    fromColumn: "review",
    toColumn: "done",
    map,
    projectId: "p1",
    accountId: "acc",
    cwd: "/repo",
    tasks: [TASK],
    projectGitEnabled: true,
    ...fields,
  };
}

beforeEach(() => {
  rpc.mockReset();
  rpc.mockImplementation(async (name: string) =>
    name === "move_task_board_atomic" ? { data: { board: {}, states: {} }, error: null } : { data: null, error: null },
  );
  askChoice.mockReset();
  for (const spy of Object.values(toasts)) spy.mockReset();
  answerTable = (query) =>
    query.table === "account_columns"
      ? {
          data: [{ id: "c", account_id: "acc", key: "error", title: "Errore", agent_role: "error", sort_order: 0 }],
          error: null,
        }
      : { data: [], error: null };
});

describe("runColumnMerge", () => {
  it("tells a merge move from any other", () => {
    expect(isMergeMove("review", " Done ", map)).toBe(true);
    expect(isMergeMove("done", "done", map)).toBe(false);
    expect(isMergeMove("done", "review", map)).toBe(false);
  });

  it.each([
    ["a temporary task", { task: { ...TASK, classification: "temporary" } }, "skipped"],
    ["a move that is no merge", { toColumn: "review" }, "skipped"],
    ["a project without git", { projectGitEnabled: false }, "skipped"],
    ["a task without work", { task: { ...TASK, git_head_commit: null } }, "skipped"],
    [
      "a task merged already with the same head into the same target",
      {
        task: {
          ...TASK,
          git_merged_at: "2026-01-01",
          git_merged_source_commit: "h1",
          git_merged_target_branch: "main",
        },
      },
      "skipped",
    ],
    ["a column without merge settings", { map: { ...map, mergeByKey: {} } }, "failed"],
  ])("asks nothing for %s", async (_label, fields, outcome) => {
    await desktop();
    await expect(runColumnMerge(params(fields))).resolves.toBe(outcome);
    expect(askChoice).not.toHaveBeenCalled();
  });

  it("undoes a move the member may not make", async () => {
    await desktop();
    rpc.mockResolvedValue({ data: null, error: { message: "no", code: "42501" } });
    await expect(runColumnMerge(params())).resolves.toBe("reverted");
    expect(toasts.error).toHaveBeenCalledWith("Non sei autorizzato a spostare i task in questa colonna");
  });

  it("undoes the move on dismiss and moves without merging on 'Sposta'", async () => {
    const fake = await desktop();
    askChoice.mockResolvedValueOnce("dismiss").mockResolvedValueOnce("cancel");
    await expect(runColumnMerge(params())).resolves.toBe("reverted");
    await expect(runColumnMerge(params())).resolves.toBe("skipped");
    expect(askChoice.mock.calls[0][0]).toBe(
      "Login\nfeature/login-t1\n↓\nmain\n\nUnire e cancellare il branch della task?",
    );
    expect(fake.calls.some((call) => call.command === "git_merge_branches")).toBe(false);
  });

  it("merges a confirmed move through the queue and marks the task merged", async () => {
    const fake = await desktop();
    askChoice.mockResolvedValue("confirm");
    await expect(runColumnMerge(params())).resolves.toBe("merged");
    const request = fake.calls.find((call) => call.command === "git_merge_branches")!.args;
    expect(request).toMatchObject({
      source: "feature/login-t1",
      target: "main",
      deleteSource: true,
      columnMerge: { sourceCommit: "h1" },
    });
    expect(hasTaskMergedMark("t1")).toBe(true);
    expect(mergeQueueEntries()[0]).toMatchObject({ taskId: "t1", status: "merged" });
  });

  it("runs two confirmed merges one after the other", async () => {
    const fake = await desktop();
    askChoice.mockResolvedValue("confirm");
    const gate = deferred();
    mergeAnswer = () => gate.promise;
    const other = { ...TASK, id: "t2", name: "Altro", git_branch: "feature/altro-t2" };
    const first = runColumnMerge(params());
    const second = runColumnMerge(params({ task: other, tasks: [TASK, other] }));
    await vi.waitFor(() => expect(mergeQueueEntries().map((entry) => entry.status)).toEqual(["queued", "merging"]));
    expect(fake.calls.filter((call) => call.command === "git_merge_branches")).toHaveLength(1);
    gate.resolve({
      ...TREE,
      mergeResult: { sourceCommit: "h", targetBranch: "main", targetCommit: "m" },
      defaultBranch: "main",
    });
    await expect(Promise.all([first, second])).resolves.toEqual(["merged", "merged"]);
  });

  it("moves the task to the error column on a conflict and offers the resolution", async () => {
    await desktop();
    askChoice.mockResolvedValue("confirm");
    mergeAnswer = () => {
      throw "CONFLICT (content): Merge conflict in a.ts\nAutomatic merge failed; fix conflicts and then commit the result.";
    };
    const onConflict = vi.fn(async () => undefined);
    await expect(runColumnMerge(params({ onConflict }))).resolves.toBe("failed");
    expect(rpc).toHaveBeenCalledWith(
      "move_task_board_atomic",
      expect.objectContaining({ p_task_id: "t1", p_column_id: "error" }),
    );
    expect(rpc).toHaveBeenCalledWith(
      "save_task_comment",
      expect.objectContaining({ p_content: "C'è un conflitto Git verso `main`." }),
    );
    const [text, options] = toasts.error.mock.calls.at(-1)!;
    expect(text).toContain("CONFLICT (content)");
    expect(options).toMatchObject({ duration: 20_000, action: { label: "Risolvi conflitti" } });
    options.action.onClick();
    expect(onConflict).toHaveBeenCalledWith({ source: "feature/login-t1", target: "main" });
  });

  it("reports a merge whose record fails as failed, with the record's text", async () => {
    await desktop();
    askChoice.mockResolvedValue("confirm");
    mergeAnswer = () => ({
      ...TREE,
      mergeResult: { sourceCommit: "h", targetBranch: "main", targetCommit: "m" },
      defaultBranch: "main",
    });
    rpc.mockImplementation(async (name: string) =>
      name === "record_task_git_merge" ? { data: null, error: { message: "rete giù" } } : { data: null, error: null },
    );
    await expect(runColumnMerge(params())).resolves.toBe("failed");
    expect(toasts.error).toHaveBeenCalledWith("rete giù");
    expect(mergeQueueEntries()[0]).toMatchObject({ taskId: "t1", status: "failed", message: "rete giù" });
  });

  it("refuses the delegated road in a browser with a clear text", async () => {
    askChoice.mockResolvedValue("confirm");
    await expect(runColumnMerge(params())).resolves.toBe("failed");
    expect(toasts.error).toHaveBeenCalledWith(expect.stringContaining("non è ancora disponibile"));
  });
});
