import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeNativeStore, installFakeShell } from "@/test/fakeShell";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";
import { loadPersistentStore } from "@/platform/store/persistentStore";

const rpc = vi.fn();
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));
const toasts = { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() };
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

const { mergeGitBranches, settleMergedTasks, settleConflictTasks } = await import("./merges");
const { runProjectRelease, preparePlanReleaseChangelog } = await import("./releases");

// Two projects share the folder /repo on this computer.
const store = new FakeNativeStore();
store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo", p2: "/repo/", p3: "/other" }));

async function desktop() {
  const fake = installFakeShell("main", store);
  await loadPersistentStore();
  fake.handle("git_merge_branches", () => ({
    branches: [],
    remoteBranches: [],
    defaultBranchCommits: [],
    mergeResult: { sourceCommit: "s", targetBranch: "main", targetCommit: "t" },
    defaultBranch: "main",
    operationWarnings: ["CHANGELOG.md non aggiornato"],
  }));
  fake.handle("git_project_release", (args) => ({ head: `prepared-${String(args.expectedHead)}` }));
  return fake;
}

const PROJECTS = [
  { id: "p1", git_enabled: true, release_enabled: true, changelog_enabled: true, git_primary_branch: "main" },
  { id: "p2", git_enabled: true, release_enabled: true, changelog_enabled: true, git_primary_branch: "" },
];

function answerWith(projects: object[], tasks: object[] = []) {
  answerTable = (query) => ({ data: query.table === "projects" ? projects : tasks, error: null });
}

function heads(answers: Record<string, string | null>) {
  rpc.mockImplementation(async (name: string, args: { p_project_id?: string }) =>
    name === "project_merge_source_head"
      ? { data: answers[args.p_project_id ?? ""] ?? null, error: null }
      : { data: null, error: null },
  );
}

beforeEach(() => {
  rpc.mockReset();
  for (const spy of Object.values(toasts)) spy.mockReset();
  answerWith(PROJECTS, [
    { task_number: 7, git_head_commit: "abc" },
    { task_number: null, git_head_commit: "def" },
  ]);
});

describe("mergeGitBranches", () => {
  it("sends the changelog tasks into the release branch and shows the host's warnings", async () => {
    const fake = await desktop();
    heads({});
    await mergeGitBranches("/repo", "feature/a", "main", {
      deleteSource: true,
      gitUser: { name: "Ada", email: "a@x" },
    });
    const request = fake.calls.find((call) => call.command === "git_merge_branches")!.args;
    expect(request).toEqual({
      cwd: "/repo",
      source: "feature/a",
      target: "main",
      expectedHeads: null,
      changelogTasks: [
        { headCommit: "abc", taskNumber: 7 },
        { headCommit: "abc", taskNumber: 7 },
      ],
      deleteSource: true,
      pushTarget: false,
      columnMerge: null,
      authorName: "Ada",
      authorEmail: "a@x",
      changelogBranch: "main",
      isolated: false,
    });
    expect(toasts.warning).toHaveBeenCalledWith("CHANGELOG.md non aggiornato");
  });

  it("guards a recorded delivery head and keeps the source unless it is a column merge", async () => {
    const fake = await desktop();
    heads({ p1: "d1", p2: null });
    await mergeGitBranches("/repo", "plan/x", "develop", { deleteSource: true });
    await mergeGitBranches("/repo", "plan/x", "develop", { deleteSource: true, columnMerge: { sourceCommit: "d1" } });
    const [manual, column] = fake.calls
      .filter((call) => call.command === "git_merge_branches")
      .map((call) => call.args);
    expect(manual).toMatchObject({ expectedHeads: { source: "d1", verifyDeliveryTree: true }, deleteSource: false });
    expect(manual.changelogTasks).toEqual([]);
    expect(column).toMatchObject({ deleteSource: true });
  });

  it("refuses before sending anything when the folder's plans name different heads", async () => {
    const fake = await desktop();
    heads({ p1: "d1", p2: "d2" });
    await expect(mergeGitBranches("/repo", "plan/x", "main")).rejects.toThrow(
      "I piani associati alla cartella richiedono commit di consegna diversi.",
    );
    expect(fake.calls.some((call) => call.command === "git_merge_branches")).toBe(false);
  });

  it("refuses a folder no project of the user is mapped to", async () => {
    await desktop();
    await expect(mergeGitBranches("/nowhere", "a", "b")).rejects.toThrow(
      "Progetto non disponibile per verificare i permessi di merge",
    );
  });
});

describe("settling tasks", () => {
  const tasks = [
    {
      id: "t1",
      name: "Login",
      task_number: 3,
      project_id: "p1",
      git_branch: "feature/login-t1",
      git_head_commit: "h1",
    },
    { id: "t2", name: "Altro", project_id: "p1", git_branch: "feature/other" },
  ];
  const map = { done: "done", error: "error" } as never;

  it("records, moves to done on a primary branch and comments the merge", async () => {
    const recordMerge = vi.fn(async () => undefined);
    const persistMove = vi.fn(async () => undefined);
    const saveComment = vi.fn(async () => undefined);
    const settled = await settleMergedTasks({
      accountId: "acc",
      projectId: "p1",
      tasks,
      source: "origin/feature/login-t1",
      target: "master",
      mergeResult: { sourceCommit: "s", targetBranch: "master", targetCommit: "t" },
      defaultBranch: "develop",
      map,
      recordMerge,
      persistMove,
      saveComment,
    });
    expect(settled).toEqual({ commented: 1, moved: 1 });
    expect(recordMerge).toHaveBeenCalledWith(
      expect.objectContaining({ taskId: "t1", headCommit: "h1", finalize: true }),
    );
    expect(persistMove).toHaveBeenCalledWith(expect.objectContaining({ taskId: "t1", toColumn: "done", sortOrder: 0 }));
    expect(saveComment).toHaveBeenCalledWith(
      { accountId: "acc", projectId: "p1", taskId: "t1" },
      "Unione:\norigin/feature/login-t1\n↓\nmaster",
    );
  });

  it("moves the source's tasks to the error column with the conflict comment, ignoring a failed comment", async () => {
    const persistMove = vi.fn(async () => undefined);
    const saveComment = vi.fn(async () => {
      throw new Error("offline");
    });
    const settled = await settleConflictTasks({
      accountId: "acc",
      projectId: "p1",
      tasks,
      source: "feature/login-t1",
      target: "main",
      map,
      persistMove,
      saveComment,
    });
    expect(settled).toEqual({ commented: 0, moved: 1 });
    expect(saveComment).toHaveBeenCalledWith(expect.anything(), "C'è un conflitto Git verso `main`.");
  });
});

describe("releases", () => {
  it("sends the changelog tasks only with preview and create", async () => {
    const fake = await desktop();
    await runProjectRelease("/repo", { action: "preview" });
    await runProjectRelease("/repo", { action: "history", offset: 20 });
    const [preview, history] = fake.calls
      .filter((call) => call.command === "git_project_release")
      .map((call) => call.args);
    expect(preview).toMatchObject({ branch: "main", action: "preview", changelogEnabled: true, offset: null });
    expect((preview.changelogTasks as unknown[]).length).toBe(2);
    expect(history).toMatchObject({ action: "history", changelogTasks: [], offset: 20, version: null });
  });

  it("refuses when the folder's projects disagree on the release branch", async () => {
    const fake = await desktop();
    answerWith([PROJECTS[0], { ...PROJECTS[1], git_primary_branch: "develop" }]);
    await expect(runProjectRelease("/repo", { action: "history" })).rejects.toThrow(
      "Release non attive o cartella progetto non disponibile.",
    );
    expect(fake.calls.some((call) => call.command === "git_project_release")).toBe(false);
  });

  it("prepares a plan's changelog only for a plan into the release branch", async () => {
    await desktop();
    await expect(preparePlanReleaseChangelog("/repo", "plan/a", "develop", "h0")).resolves.toBe("h0");
    await expect(preparePlanReleaseChangelog("/repo", "plan/a", "main", "h0")).resolves.toBe("prepared-h0");
    await expect(preparePlanReleaseChangelog("/repo", "main", "main", "h0")).rejects.toThrow(
      "La destinazione del piano è diversa dal branch di release configurato.",
    );
  });
});
