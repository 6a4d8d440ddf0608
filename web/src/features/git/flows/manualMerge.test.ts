import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeNativeStore, installFakeShell } from "@/test/fakeShell";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { fakeTables } from "@/test/fakeBackend";

const rpc = vi.fn();
const tables = fakeTables(() => ({ data: [], error: null }));
const { toasts } = vi.hoisted(() => ({ toasts: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

const { mergeBranchFromPanel } = await import("./manualMerge");

const store = new FakeNativeStore();
store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));
const TASK = {
  id: "t1",
  name: "Login",
  task_number: 4,
  project_id: "p1",
  git_branch: "feature/login",
  git_head_commit: "h1",
};

async function desktop(merge: () => unknown) {
  const fake = installFakeShell("main", store);
  await loadPersistentStore();
  fake.handle("git_merge_branches", merge);
  return fake;
}

function params(fields: Record<string, unknown> = {}) {
  return {
    cwd: "/repo",
    branch: "feature/login",
    parent: "main",
    tasks: [TASK],
    accountId: "acc",
    projectId: "p1",
    defaultBranch: "main",
    ...fields,
  };
}

beforeEach(() => {
  rpc.mockReset();
  rpc.mockResolvedValue({ data: null, error: null });
  for (const spy of Object.values(toasts)) spy.mockReset();
});

describe("mergeBranchFromPanel", () => {
  it("keeps a done merge when recording it fails, and names the tasks in the success", async () => {
    const fake = await desktop(() => ({
      mergeResult: { sourceCommit: "h1", targetBranch: "main", targetCommit: "m" },
    }));
    rpc.mockImplementation(async (name: string) =>
      name === "record_task_git_merge" ? { data: null, error: { message: "rete giù" } } : { data: null, error: null },
    );
    const onTree = vi.fn();
    await expect(mergeBranchFromPanel(params({ onTree }))).resolves.toBe(true);
    expect(fake.calls.find((call) => call.command === "git_merge_branches")?.args).toMatchObject({
      deleteSource: true,
    });
    expect(onTree).toHaveBeenCalled();
    expect(toasts.error).toHaveBeenCalledWith("rete giù");
    expect(toasts.success).toHaveBeenCalledWith("#4 Login (feature/login) è stata unita in main");
  });

  it("offers an agent resolution of a conflict, starting it on the branch's task", async () => {
    await desktop(() => {
      throw "CONFLICT (content): Merge conflict in a.ts";
    });
    rpc.mockResolvedValue({ data: { board: {}, states: {} }, error: null });
    const startResolution = vi.fn(async () => undefined);
    await expect(mergeBranchFromPanel(params({ startResolution }))).resolves.toBe(false);
    const options = toasts.error.mock.calls.at(-1)![1] as { action: { onClick: () => void } };
    options.action.onClick();
    await vi.waitFor(() => expect(startResolution).toHaveBeenCalled());
    expect((startResolution.mock.calls[0] as unknown[])[1]).toMatch(
      /^Il merge dal branch `feature\/login` verso `main`/,
    );
  });

  it("shows a plain failure without a resolve action", async () => {
    await desktop(() => {
      throw "remote rifiutato";
    });
    await expect(mergeBranchFromPanel(params())).resolves.toBe(false);
    expect(toasts.error).toHaveBeenCalledWith("remote rifiutato");
    expect(rpc).not.toHaveBeenCalledWith("move_task_board_atomic", expect.anything());
  });
});
