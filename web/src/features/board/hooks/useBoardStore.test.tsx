import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { BOARD_STATE_EVENT, type TaskRecord } from "@/features/tasks";
import type { BoardProject, BoardTask } from "../api";

const api = vi.hoisted(() => ({
  loadProject: vi.fn(),
  loadProjectsTasks: vi.fn(),
  loadProjectsBoardStates: vi.fn(),
  loadAccountProjects: vi.fn(),
  loadBoardTasksByIds: vi.fn(),
}));
const session = vi.hoisted(() => ({ token: "token" as string | null }));

vi.mock("../api", () => api);
const realtime = vi.hoisted(() => ({ handlers: null as null | { onMissedChanges(): void } }));
vi.mock("./useTaskRealtimeSync", () => ({
  REALTIME_DEBOUNCE_MS: 250,
  useTaskRealtimeSync: (_scope: unknown, handlers: { onMissedChanges(): void }) => {
    realtime.handlers = handlers;
  },
}));
vi.mock("@/platform/backend", async (original) => ({
  ...(await original<typeof import("@/platform/backend")>()),
  currentAccessToken: async () => session.token,
}));

const { preloadProjectBoard, useBoardData, useKanbanTasks } = await import("./useBoardStore");

const boardTask = (id: string) =>
  ({
    id,
    project_id: "p",
    name: id,
    assignee_ids: [],
    agent_ids: [],
    dependencies: [],
    tags: [],
  }) as unknown as BoardTask & TaskRecord;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

// Each case its own project: the store's reads and views are kept per page.
let scopes = 0;
function freshScope() {
  scopes += 1;
  return { kind: "project" as const, accountId: "a1", projectId: `p${scopes}` };
}

function tellPositions(projectId: string, taskId: string) {
  const states = { [taskId]: { column_id: "todo", sort_order: 1 } };
  window.dispatchEvent(new CustomEvent(BOARD_STATE_EVENT, { detail: { projectId, states } }));
}

beforeEach(() => {
  vi.clearAllMocks();
  session.token = "token";
  api.loadProject.mockImplementation(async (id: string) => ({ id, account_id: "a1", name: "Banco" }) as BoardProject);
  api.loadProjectsBoardStates.mockResolvedValue({});
  api.loadBoardTasksByIds.mockResolvedValue([]);
});

describe("the board data of a project shown by its page frame and its board", () => {
  it("draws the board at once from the frame's read, even with positions told while that read ran", async () => {
    const scope = freshScope();
    const tasks = deferred<BoardTask[]>();
    api.loadProjectsTasks.mockReturnValueOnce(tasks.promise);
    const frame = renderHook(() => useBoardData(scope));
    // Positions come before the tasks (the states read is the shorter one),
    // and the frame draws only after the tasks came too: the positions are
    // applied then, on the frame's data from before the read.
    await act(async () => {
      tellPositions(scope.projectId, "t1");
      tellPositions(scope.projectId, "t2");
      tasks.resolve([boardTask("t1"), boardTask("t2")]);
      await new Promise((done) => setTimeout(done, 0));
    });
    await waitFor(() => expect(frame.result.current.loading).toBe(false));

    const board = renderHook(() => useBoardData(scope));
    expect(board.result.current.loading).toBe(false);
    expect(board.result.current.data.tasks.map((task) => task.id)).toEqual(["t1", "t2"]);
    expect(api.loadProjectsTasks).toHaveBeenCalledTimes(1);
  });

  it("reads again when no view of the project is left on screen to keep its data current", async () => {
    const scope = freshScope();
    api.loadProjectsTasks.mockResolvedValue([boardTask("t1")]);
    const first = renderHook(() => useBoardData(scope));
    await waitFor(() => expect(first.result.current.loading).toBe(false));
    first.unmount();

    const again = renderHook(() => useBoardData(scope));
    expect(again.result.current.data.tasks).toHaveLength(1);
    await waitFor(() => expect(api.loadProjectsTasks).toHaveBeenCalledTimes(2));
  });

  it("reads again when the realtime channel may have missed changes", async () => {
    const scope = freshScope();
    api.loadProjectsTasks
      .mockResolvedValueOnce([boardTask("t1")])
      .mockResolvedValueOnce([boardTask("t1"), boardTask("t2")]);
    const board = renderHook(() => useBoardData(scope));
    await waitFor(() => expect(board.result.current.loading).toBe(false));
    act(() => realtime.handlers?.onMissedChanges());
    await waitFor(() => expect(board.result.current.data.tasks.map((task) => task.id)).toEqual(["t1", "t2"]));
  });

  it("takes over a read begun before the page, but not one begun without a session", async () => {
    const early = freshScope();
    api.loadProjectsTasks.mockResolvedValue([boardTask("t1")]);
    preloadProjectBoard(early.projectId);
    const taken = renderHook(() => useBoardData(early));
    await waitFor(() => expect(taken.result.current.data.tasks).toHaveLength(1));
    expect(api.loadProjectsTasks).toHaveBeenCalledTimes(1);

    const signedOut = freshScope();
    session.token = null;
    preloadProjectBoard(signedOut.projectId);
    session.token = "token";
    const own = renderHook(() => useBoardData(signedOut));
    await waitFor(() => expect(own.result.current.data.tasks).toHaveLength(1));
    expect(api.loadProjectsTasks).toHaveBeenCalledTimes(2);
  });
});

describe("the cards of a board's views", () => {
  it("are made once for every view of the same data, and anew only for the task whose position changed", () => {
    const project = { id: "p", name: "Banco", icon: "folder", logo_path: null } as BoardProject;
    const tasks = [boardTask("t1"), boardTask("t2")].map((task) => ({ ...task, start_date: "2026-01-01" }));
    const data = { projects: [project], tasks, states: {} };
    const columns = renderHook(() => useKanbanTasks(data, "2026-02-01"));
    const header = renderHook(() => useKanbanTasks(data, "2026-02-01"));
    expect(header.result.current).toHaveLength(2);
    header.result.current.forEach((card, index) => expect(card).toBe(columns.result.current[index]));

    const moved = { ...data, states: { t2: { column_id: "done", sort_order: 0 } } };
    const after = renderHook(() => useKanbanTasks(moved, "2026-02-01")).result.current;
    expect(after[0]).toBe(columns.result.current[0]);
    expect(after[1]).not.toBe(columns.result.current[1]);
  });
});
