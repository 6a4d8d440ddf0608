import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskRecord } from "@/features/tasks";
import { PERSIST_DELAY_MS, useGanttWrites } from "./useGanttWrites";

const writes = vi.hoisted(() => ({ update: vi.fn(), order: vi.fn(), success: vi.fn(), error: vi.fn() }));

vi.mock("@/features/tasks", async (original) => ({
  ...(await original<typeof import("@/features/tasks")>()),
  updateTaskAtomic: writes.update,
  updateTasksOrderAtomic: writes.order,
}));
vi.mock("@/features/toasts", () => ({ toast: { success: writes.success, error: writes.error } }));

function task(id: string, start: string, end: string, sort_order = 0): TaskRecord {
  return {
    id,
    project_id: "p1",
    name: id,
    description: null,
    status: "todo",
    progress: 20,
    color: "#26314e",
    start_date: start,
    end_date: end,
    sort_order,
    parent_task_id: null,
  };
}

let projects = 0;

/**
 * The hook over a page's task list that its own patches change, as the
 * page's store does; each on a project of its own, since a project's undo
 * history lasts as long as the window.
 */
function renderWrites(initial: TaskRecord[]) {
  let tasks = initial;
  const projectId = `p${(projects += 1)}`;
  const hook = renderHook(() =>
    useGanttWrites({
      accountId: "a1",
      projectId,
      tasks,
      patchTasks: (change) => {
        tasks = change(tasks);
        hook?.rerender();
      },
    }),
  );
  return { hook, tasks: () => tasks };
}

const sentDates = () =>
  writes.update.mock.calls.map(([args]) => [args.taskId, args.updates.start_date, args.updates.end_date]);

beforeEach(() => {
  vi.useFakeTimers();
  writes.update.mockResolvedValue({});
  writes.order.mockResolvedValue([]);
});

afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe("Gantt writes", () => {
  it("saves quick drags once with the final dates, then undoes and redoes that save", async () => {
    const { hook, tasks } = renderWrites([task("t1", "2026-03-02", "2026-03-04")]);
    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-03-03", end_date: "2026-03-05", progress: 20 }),
    );
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS - 100));
    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-03-06", end_date: "2026-03-08", progress: 20 }),
    );
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS - 100));
    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-03-09", end_date: "2026-03-11", progress: 20 }),
    );
    expect(writes.update).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS));
    expect(sentDates()).toEqual([["t1", "2026-03-09", "2026-03-11"]]);
    expect(hook.result.current.saveStatus).toBe("saved");
    expect(hook.result.current.canUndo).toBe(true);

    await act(() => hook.result.current.undo());
    expect(sentDates().at(-1)).toEqual(["t1", "2026-03-02", "2026-03-04"]);
    expect(tasks()[0].start_date).toBe("2026-03-02");
    expect([hook.result.current.canUndo, hook.result.current.canRedo]).toEqual([false, true]);

    await act(() => hook.result.current.redo());
    expect(sentDates().at(-1)).toEqual(["t1", "2026-03-09", "2026-03-11"]);
    expect(tasks()[0].end_date).toBe("2026-03-11");
    expect(writes.success).toHaveBeenCalledTimes(2);
  });

  it("takes back a change still waiting for its save without losing what the server holds", async () => {
    const { hook, tasks } = renderWrites([task("t1", "2026-03-02", "2026-03-04")]);
    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-04-01", end_date: "2026-04-03", progress: 20 }),
    );
    await act(() => hook.result.current.undo());
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS * 2));
    // The waiting save never goes out; the undo writes the dates the task had.
    expect(sentDates()).toEqual([["t1", "2026-03-02", "2026-03-04"]]);
    expect(tasks()[0].start_date).toBe("2026-03-02");
    expect(hook.result.current.canRedo).toBe(true);
  });

  it("puts the dates back and shows the error when the save fails; a failed undo keeps the step", async () => {
    const { hook, tasks } = renderWrites([task("t1", "2026-03-02", "2026-03-04")]);
    writes.update.mockRejectedValueOnce(new Error("offline"));
    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-03-05", end_date: "2026-03-07", progress: 20 }),
    );
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS));
    expect(hook.result.current.saveStatus).toBe("error");
    expect(tasks()[0].start_date).toBe("2026-03-02");
    expect(hook.result.current.canUndo).toBe(false);

    act(() =>
      hook.result.current.changeDates("t1", { start_date: "2026-03-05", end_date: "2026-03-07", progress: 20 }),
    );
    await act(() => vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS));
    writes.update.mockRejectedValueOnce(new Error("offline"));
    await act(() => hook.result.current.undo());
    expect(writes.error).toHaveBeenCalledWith("Impossibile annullare l'azione");
    expect(tasks()[0].start_date).toBe("2026-03-05");
    expect(hook.result.current.canUndo).toBe(true);
  });

  it("reorders rows through the order procedure, undoes it, and puts the order back when it fails", async () => {
    const { hook, tasks } = renderWrites([
      task("a", "2026-03-02", "2026-03-02", 0),
      task("b", "2026-03-02", "2026-03-02", 1),
    ]);
    await act(() => hook.result.current.reorder("a", "b", true));
    expect(writes.order.mock.calls[0][2]).toEqual([
      { id: "b", sort_order: 0, parent_task_id: null },
      { id: "a", sort_order: 1, parent_task_id: null },
    ]);
    expect(tasks().map((entry) => [entry.id, entry.sort_order])).toEqual([
      ["a", 1],
      ["b", 0],
    ]);
    await act(() => hook.result.current.undo());
    expect(tasks().map((entry) => [entry.id, entry.sort_order])).toEqual([
      ["a", 0],
      ["b", 1],
    ]);

    writes.order.mockRejectedValueOnce(new Error("refused"));
    await act(() => hook.result.current.reorder("a", "b", true));
    expect(tasks().map((entry) => entry.sort_order)).toEqual([0, 1]);
    expect(writes.error).toHaveBeenCalledWith("Errore durante il riordino delle attività");
  });
});
