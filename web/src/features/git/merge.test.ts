import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";

const rpc = vi.fn();
let session: { user: { id: string } } | null = { user: { id: "me" } };
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));
const toastWarning = vi.fn();

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: { warning: (...args: unknown[]) => toastWarning(...args) } }));

const { mergeGitBranches } = await import("./index");

const outcome = {
  branches: [],
  mergeResult: { sourceCommit: "s1", targetBranch: "main", targetCommit: "t1" },
  defaultBranch: "main",
  operationWarnings: ["Push non riuscito: remote non raggiungibile"],
};

let sent: Array<Record<string, unknown>> = [];

function folderProjects(paths: Record<string, string>) {
  window.localStorage.setItem("plinthwick-code-project-paths:me", JSON.stringify(paths));
}

/** Project id -> the delivery head its plans recorded (absent: none); `refusing` projects deny the merge. */
function recordedHeads(heads: Record<string, string | null>, refusing: string[] = []) {
  rpc.mockImplementation(async (name: string, args: { p_project_id: string }) => {
    if (name === "check_project_merge_permission") {
      return refusing.includes(args.p_project_id)
        ? { data: null, error: { message: "Non sei autorizzato a fare merge nel branch principale.", code: "42501" } }
        : { data: null, error: null };
    }
    expect(name).toBe("project_merge_source_head");
    return { data: heads[args.p_project_id] ?? null, error: null };
  });
}

beforeEach(() => {
  session = { user: { id: "me" } };
  rpc.mockReset();
  toastWarning.mockReset();
  tables.queries.length = 0;
  answerTable = () => ({ data: [], error: null });
  sent = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init?: RequestInit) => {
      sent.push(JSON.parse(String(init?.body)));
      return Response.json(outcome);
    }),
  );
  folderProjects({ p1: "/work/site", p2: "/work/other" });
  recordedHeads({});
});

describe("merge wrapper", () => {
  it("sends the caller's choices when no delivery head is recorded, and shows the warnings", async () => {
    await expect(
      mergeGitBranches("/work/site", "feature/x", "main", {
        deleteSource: true,
        expectedHeads: { source: "a", target: "b" },
        gitUser: { name: "Ada", email: "ada@example.org" },
      }),
    ).resolves.toEqual(outcome);
    expect(sent).toEqual([
      {
        method: "gitMergeBranches",
        cwd: "/work/site",
        source: "feature/x",
        target: "main",
        expectedHeads: { source: "a", target: "b" },
        changelogTasks: [],
        deleteSource: true,
        pushTarget: false,
        columnMerge: null,
        authorName: "Ada",
        authorEmail: "ada@example.org",
        changelogBranch: null,
        isolated: false,
      },
    ]);
    expect(rpc).toHaveBeenCalledWith("check_project_merge_permission", { p_project_id: "p1", p_target_branch: "main" });
    expect(rpc).toHaveBeenCalledWith("project_merge_source_head", {
      p_project_id: "p1",
      p_source: "feature/x",
      p_target: "main",
    });
    expect(toastWarning).toHaveBeenCalledWith("Push non riuscito: remote non raggiungibile");
  });

  it.each([
    ["a manual merge keeps the source branch", undefined, false],
    ["a column merge still removes it", { sourceCommit: "d1" }, true],
  ])("with a recorded delivery head %s", async (_label, columnMerge, deleteSource) => {
    folderProjects({ p1: "/work/site", p2: "/work/site" });
    recordedHeads({ p1: "d1" });
    await mergeGitBranches("/work/site", "plan/x", "main", {
      deleteSource: true,
      columnMerge,
      expectedHeads: { source: "ignored" },
    });
    expect(sent[0]).toMatchObject({
      expectedHeads: { source: "d1", verifyDeliveryTree: true },
      deleteSource,
      columnMerge: columnMerge ?? null,
    });
  });

  it.each([
    ["no session", () => (session = null), "Autenticazione richiesta"],
    [
      "no project on the folder",
      () => folderProjects({ p1: "/elsewhere" }),
      "Progetto non disponibile per verificare i permessi di merge",
    ],
    [
      "a project whose member rules refuse the merge",
      () => {
        folderProjects({ p1: "/work/site", p2: "/work/site" });
        recordedHeads({}, ["p2"]);
      },
      "Non sei autorizzato a fare merge nel branch principale.",
    ],
    [
      "projects recording different heads",
      () => {
        folderProjects({ p1: "/work/site", p2: "/work/site" });
        recordedHeads({ p1: "d1", p2: "d2" });
      },
      "I piani associati alla cartella richiedono commit di consegna diversi.",
    ],
  ])("refuses before git is touched with %s", async (_label, arrange, text) => {
    arrange();
    await expect(mergeGitBranches("/work/site", "feature/x", "main")).rejects.toThrow(text);
    expect(sent).toEqual([]);
  });

  it("carries the changelog tasks only into the folder's changelog branch", async () => {
    answerTable = (query) =>
      query.table === "projects"
        ? {
            data: [
              { git_enabled: true, release_enabled: true, changelog_enabled: true, git_primary_branch: " release " },
            ],
            error: null,
          }
        : {
            data: [
              { task_number: 4, git_head_commit: "h4" },
              { task_number: null, git_head_commit: "h5" },
              { task_number: 6, git_head_commit: null },
            ],
            error: null,
          };
    await mergeGitBranches("/work/site", "feature/x", "release");
    await mergeGitBranches("/work/site", "feature/x", "main");
    expect(sent.map(({ changelogBranch, changelogTasks }) => ({ changelogBranch, changelogTasks }))).toEqual([
      { changelogBranch: "release", changelogTasks: [{ headCommit: "h4", taskNumber: 4 }] },
      { changelogBranch: "release", changelogTasks: [] },
    ]);
  });
});
