import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

// The backend as the hook meets it: one signed-in user, one computer that has
// projects A and B, tree requests answered by the test, row by row.
type Row = { status: string; snapshot?: unknown; updated_at: string };
const seenNow = () => new Date().toISOString();
const ONE_PC = [{ id: "pc", label: "PC", device_id: "d-pc", last_seen: seenNow(), project_ids: ["A", "B"] }];
const backend = {
  rows: new Map<string, Promise<Row>>(),
  created: [] as string[],
  runners: ONE_PC as Array<Record<string, unknown>>,
  // runner list reads that fail before one is answered
  failingRunnerReads: 0,
  // reads answered 503 before the row is read
  busyReads: 0,
};

vi.mock("@/features/runners", async () => {
  const actual = await vi.importActual<typeof import("@/features/runners")>("@/features/runners");
  return {
    ...actual,
    loadOwnDesktopRunners: async () => {
      if (backend.failingRunnerReads-- > 0) throw new Error("Impossibile leggere i computer attivi");
      return backend.runners.map((runner) => ({ ...runner, last_seen: seenNow() }));
    },
  };
});

vi.mock("@/platform/backend", () => ({
  backendClient: {
    auth: {
      getSession: async () => ({ data: { session: { user: { id: "u1" } } } }),
      onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
    },
    from: () => ({
      select: () => ({
        eq: (_column: string, id: string) => ({
          maybeSingle: async () =>
            backend.busyReads-- > 0
              ? { data: null, error: { message: "Database client error. Retrying the connection." }, status: 503 }
              : { data: await backend.rows.get(id), error: null, status: 200 },
        }),
      }),
    }),
  },
  callOfficeRpc: async (_name: string, args: { p_project_id: string; p_runner_id: string }) => {
    backend.created.push(backend.runners.length > 1 ? `${args.p_project_id}@${args.p_runner_id}` : args.p_project_id);
    return { id: `tree-${args.p_project_id}` };
  },
}));

const { useRemoteGitTree } = await import("./useRemoteGit");

const tree = (name: string) => ({ branches: [{ name }], remoteBranches: [] });
const done = (name: string): Row => ({ status: "done", snapshot: tree(name), updated_at: new Date().toISOString() });

afterEach(() => {
  backend.rows.clear();
  backend.created = [];
  backend.busyReads = 0;
  backend.runners = ONE_PC;
  backend.failingRunnerReads = 0;
});

describe("the remote branch tree", () => {
  it("reads the row again when the backend could not answer a poll, instead of failing the read", async () => {
    backend.busyReads = 1;
    backend.rows.set("tree-A", Promise.resolve(done("a-branch")));
    const view = renderHook(() => useRemoteGitTree("A", true));
    await waitFor(() => expect(view.result.current.tree).toEqual(tree("a-branch")), { timeout: 3_000 });
    expect(view.result.current.error).toBeNull();
    expect(backend.created).toEqual(["A"]);
  });

  it("reads the new project when the project changes while a read of the old one hangs", async () => {
    backend.rows.set("tree-A", new Promise<Row>(() => undefined)); // the computer never answers for A
    backend.rows.set("tree-B", Promise.resolve(done("b-branch")));
    const view = renderHook(({ project }) => useRemoteGitTree(project, true), { initialProps: { project: "A" } });
    // The request is made before the hook's loading state reaches the render: wait for both.
    await waitFor(() => {
      expect(backend.created).toEqual(["A"]);
      expect(view.result.current.loading).toBe(true);
    });

    view.rerender({ project: "B" });
    await waitFor(() => expect(view.result.current.tree).toEqual(tree("b-branch")));
    expect(view.result.current.loading).toBe(false);
    expect(backend.created).toEqual(["A", "B"]);
  });

  it("neither keeps loading nor shows the old tree for a project no computer has", async () => {
    backend.rows.set("tree-A", Promise.resolve(done("a-branch")));
    const view = renderHook(({ project }) => useRemoteGitTree(project, true), { initialProps: { project: "A" } });
    await waitFor(() => expect(view.result.current.tree).toEqual(tree("a-branch")));

    let answerA: (row: Row) => void = () => undefined;
    backend.rows.set("tree-A", new Promise<Row>((resolve) => (answerA = resolve)));
    act(() => void view.result.current.refresh());
    await waitFor(() => expect(view.result.current.loading).toBe(true));
    view.rerender({ project: "C" });
    await waitFor(() => expect(view.result.current.runnerId).toBeNull());
    expect(view.result.current).toMatchObject({ tree: null, loading: false, error: null });

    // the late answer for A lands nowhere
    await act(async () => answerA(done("late")));
    expect(view.result.current).toMatchObject({ tree: null, loading: false });
  });

  it("reads nothing while two of the user's computers have the project and none is picked, then reads on the one picked", async () => {
    backend.runners = [
      { id: "pc-1", label: "Computer", platform: "Linux", device_id: "aaaa1111", project_ids: ["A"] },
      { id: "pc-2", label: "Computer", platform: "Linux", device_id: "bbbb2222", project_ids: ["A"] },
    ];
    backend.rows.set("tree-A", Promise.resolve(done("a-branch")));
    const view = renderHook(() => useRemoteGitTree("A", true));
    await waitFor(() => expect(view.result.current.runners).toHaveLength(2));
    // Two computers of the same name are told apart.
    expect(view.result.current.runners.map((runner) => runner.label)).toEqual([
      "Computer · Linux · aaaa",
      "Computer · Linux · bbbb",
    ]);
    expect(view.result.current.runnerId).toBeNull();
    expect(backend.created).toEqual([]);

    act(() => view.result.current.selectRunner("pc-2"));
    await waitFor(() => expect(view.result.current.tree).toEqual(tree("a-branch")));
    expect(backend.created).toEqual(["A@pc-2"]);
  });

  it("shows a failed read of the computers and reads the tree once they are listed", async () => {
    backend.failingRunnerReads = 1;
    backend.rows.set("tree-A", Promise.resolve(done("a-branch")));
    const view = renderHook(() => useRemoteGitTree("A", true));
    await waitFor(() => expect(view.result.current.error).toBe("Impossibile leggere i computer attivi"));
    expect(view.result.current.runners).toEqual([]);
    await waitFor(() => expect(view.result.current.tree).toEqual(tree("a-branch")), { timeout: 5_000 });
    expect(view.result.current.error).toBeNull();
  });
});
