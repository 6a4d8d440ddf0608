import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskRecord } from "@/features/tasks";
import type { BoardProject, BoardTask } from "../api";
import type { RealtimeHandlers } from "./useTaskRealtimeSync";

const api = vi.hoisted(() => ({
  loadProject: vi.fn(),
  loadProjectsTasks: vi.fn(),
  loadProjectsBoardStates: vi.fn(),
  loadAccountProjects: vi.fn(),
  loadBoardTasksByIds: vi.fn(),
}));
const realtime = vi.hoisted(() => ({ handlers: [] as RealtimeHandlers[] }));

vi.mock("../api", () => api);
vi.mock("./useTaskRealtimeSync", () => ({
  REALTIME_DEBOUNCE_MS: 250,
  useTaskRealtimeSync: (_scope: unknown, handlers: RealtimeHandlers) => {
    realtime.handlers.push(handlers);
  },
}));

const { preloadProjectBoard, useBoardData } = await import("./useBoardStore");

const project = { id: "p1", account_id: "a1", name: "Banco" } as BoardProject;
const taskRow = (name: string) => ({ id: "t1", project_id: "p1", name }) as TaskRecord;
const boardTask = (name: string) =>
  ({ ...taskRow(name), assignee_ids: [], agent_ids: [], dependencies: [], tags: [] }) as BoardTask;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

let scopeCount = 0;
function freshScope() {
  scopeCount += 1;
  return { kind: "project" as const, accountId: "a1", projectId: `p${scopeCount}` };
}

beforeEach(() => {
  vi.clearAllMocks();
  realtime.handlers = [];
  api.loadProject.mockImplementation(async (id: string) => ({ ...project, id }));
  api.loadProjectsBoardStates.mockResolvedValue({});
  api.loadBoardTasksByIds.mockResolvedValue([]);
});

describe("the board's data of a project", () => {
  it("is read once for a page and its board opened after the early read", async () => {
    const scope = freshScope();
    api.loadProjectsTasks.mockResolvedValue([boardTask("Prima")]);
    preloadProjectBoard(scope.projectId);
    const frame = renderHook(() => useBoardData(scope));
    await waitFor(() => expect(frame.result.current.loading).toBe(false));
    const board = renderHook(() => useBoardData(scope));

    expect(board.result.current.loading).toBe(false);
    expect(board.result.current.data.tasks.map((task) => task.name)).toEqual(["Prima"]);
    expect(api.loadProjectsTasks).toHaveBeenCalledTimes(1);
    expect(api.loadProject).toHaveBeenCalledTimes(1);
  });

  it("keeps a change that arrives while the read runs, without reading again", async () => {
    const scope = freshScope();
    const answer = deferred<BoardTask[]>();
    api.loadProjectsTasks.mockReturnValue(answer.promise);
    const { result } = renderHook(() => useBoardData(scope));
    act(() => realtime.handlers.at(-1)!.onTaskRow(taskRow("Rinominata")));
    await act(async () => answer.resolve([boardTask("Vecchia")]));

    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.data.tasks.map((task) => task.name)).toEqual(["Rinominata"]);
    expect(api.loadProjectsTasks).toHaveBeenCalledTimes(1);
  });

  it("shows a change one view applies in the other views of the scope", async () => {
    const scope = freshScope();
    api.loadProjectsTasks.mockResolvedValue([boardTask("Prima")]);
    const frame = renderHook(() => useBoardData(scope));
    await waitFor(() => expect(frame.result.current.loading).toBe(false));
    const board = renderHook(() => useBoardData(scope));
    act(() => frame.result.current.update((data) => ({ ...data, tasks: [boardTask("Spostata")] })));

    expect(board.result.current.data.tasks.map((task) => task.name)).toEqual(["Spostata"]);
  });
});
