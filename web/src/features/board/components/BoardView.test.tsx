import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { runNativeContextAction } from "@/features/desktop-menus";
import { EMPTY_BOARD_COLUMN_CONFIG, type ColumnDefinition } from "@/features/tasks";
import { runAppStore } from "@/features/run-app";
import { LocaleProvider } from "@/platform/i18n/locale";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { installMenuShellDouble } from "@/test/menuShellDouble";
import type { KanbanTask } from "../model/boardTasks";
import { NO_RUNS } from "../model/runFacts";
import { BoardView, type BoardViewProps } from "./BoardView";

const COLUMN = { id: "todo", title: "Da fare" } as ColumnDefinition;

const card = (id: string, fields: Partial<KanbanTask>): KanbanTask =>
  ({
    id,
    project_id: "p1",
    projectName: "Stampa",
    task_number: 1,
    name: `Task ${id}`,
    description: null,
    status: "todo",
    progress: 0,
    start_date: "2026-01-01",
    end_date: "2026-12-31",
    parent_task_id: null,
    assignee_ids: [],
    agent_ids: [],
    dependencies: [],
    tags: [],
    boardColumn: "todo",
    boardSortOrder: 0,
    projectAppearance: { icon: "folder", logo_path: null },
    git_base_branch: "main",
    ...fields,
  }) as KanbanTask;

const FOLDER_GIT = { cwd: "/repo", conventionsEnabled: false, gitUser: undefined, diffStat: null };

function board(tasks: KanbanTask[], folder: boolean, extra: Partial<BoardViewProps> = {}): BoardViewProps {
  const none = new Set<string>();
  return {
    tasks,
    catalog: new Map(),
    defs: [COLUMN],
    columnIds: ["todo"],
    config: EMPTY_BOARD_COLUMN_CONFIG,
    today: "2026-06-01",
    userId: "me",
    canWrite: false,
    showProject: false,
    overdueOnly: false,
    selectedTaskId: null,
    multiSelect: false,
    selectedIds: [],
    pendingIds: none,
    covers: {},
    names: new Map(),
    agentFaces: new Map(),
    online: none,
    onSelectTask: () => undefined,
    onEditTask: () => undefined,
    onMoveTask: async () => undefined,
    onToggleTaskSelected: () => undefined,
    onToggleColumnSelected: () => undefined,
    onCreate: null,
    onOpenChecklist: () => undefined,
    runs: NO_RUNS,
    git: { stats: {}, projects: {}, merging: none, merged: none, missing: none },
    gitActionsOf: () => (folder ? FOLDER_GIT : null),
    ...extra,
  };
}

type Item = { id?: string; text: string };

/** The texts of the native menu a card's right click opens, and a way to choose one of them. */
async function cardMenu(task: KanbanTask, folder: boolean, extra: Partial<BoardViewProps> = {}) {
  const shell = installMenuShellDouble();
  await loadPersistentStore();
  render(
    <LocaleProvider initialLocale="it">
      <BoardView {...board([task], folder, extra)} />
    </LocaleProvider>,
  );
  fireEvent.contextMenu(await screen.findByTestId("task-card"), { clientX: 5, clientY: 6 });
  await waitFor(() => expect(shell.openMenus.size).toBe(1));
  const items = [...shell.openMenus.values()][0] as Item[];
  const choose = (text: string) =>
    act(() => void runNativeContextAction(items.find((item) => item.text === text)!.id!));
  return { texts: items.map((item) => item.text), choose };
}

afterEach(() => runAppStore.reset());

describe("a board card's run entry", () => {
  it.each([
    { name: "a branch in a project with a folder here", branch: "feature/t1", folder: true, shown: true },
    { name: "a task without a branch", branch: undefined, folder: true, shown: false },
    { name: "a project without a folder here", branch: "feature/t1", folder: false, shown: false },
  ])("is offered beside the git entries for $name: $shown", async ({ branch, folder, shown }) => {
    const { texts } = await cardMenu(card("t1", { git_branch: branch }), folder);
    expect(texts.includes("Run")).toBe(shown);
    if (shown) expect(texts.indexOf("Run")).toBe(texts.indexOf("Prova sul computer") + 1);
  });

  it("starts the task branch's run in the project's folder", async () => {
    const { choose } = await cardMenu(card("t1", { git_branch: "feature/t1" }), true);
    choose("Run");
    expect(runAppStore.getState()).toMatchObject({ overlayCwd: "/repo" });
    expect(runAppStore.session("/repo")?.pending).toMatchObject({ taskId: "t1", branch: "feature/t1", base: "main" });
  });

  it("brings back the dialog of the folder's run already going instead of starting anew", async () => {
    runAppStore.update("/repo", { picking: true, pending: null });
    const { texts, choose } = await cardMenu(card("t1", { git_branch: "feature/t1" }), true);
    expect(texts).toContain("Ripristina esecuzione");
    expect(texts).not.toContain("Run");
    choose("Ripristina esecuzione");
    expect(runAppStore.getState()).toMatchObject({ overlayCwd: "/repo", picking: true, pending: null });
  });
});

describe("a board card's menu", () => {
  it("opens the task's editor from Modifica", async () => {
    const edited: string[] = [];
    const { choose } = await cardMenu(card("t1", {}), false, {
      canWrite: true,
      onEditTask: (id) => void edited.push(id),
    });
    choose("Modifica");
    expect(edited).toEqual(["t1"]);
  });

  it("offers no Modifica to a member who may not change tasks", async () => {
    const { texts } = await cardMenu(card("t1", {}), false);
    expect(texts).toContain("Apri");
    expect(texts).not.toContain("Modifica");
  });
});
