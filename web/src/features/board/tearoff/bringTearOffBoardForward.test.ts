import { describe, expect, it } from "vitest";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { installMenuShellDouble } from "@/test/menuShellDouble";
import { bringTearOffBoardForward } from "./boardWindowsApi";
import { boardWindowsKey, boardWindowsScope, projectBoard, WINDOW_LIVE_MS } from "./boardWindowsState";

const owner = { userId: "u1", accountId: "a1" };

/** Two tear-off windows, one silent too long, and a board the main window shows. */
async function openWindows() {
  const shell = installMenuShellDouble("main");
  shell.windows.push("board-live", "board-silent");
  const now = Date.now();
  shell.store.entries.set(
    boardWindowsKey(boardWindowsScope(owner.userId, owner.accountId)),
    JSON.stringify({
      windows: {
        "board-live": { title: "Cantiere", seen: now, ready: true },
        "board-silent": { title: "Orto", seen: now - WINDOW_LIVE_MS - 1, ready: true },
      },
      boards: {
        p1: { ...projectBoard("p1", "Cantiere"), owner: "board-live" },
        p2: { ...projectBoard("p2", "Orto"), owner: "board-silent" },
        p3: { ...projectBoard("p3", "Casa"), owner: "main" },
      },
    }),
  );
  await loadPersistentStore();
  return shell;
}

const focused = (shell: Awaited<ReturnType<typeof openWindows>>) =>
  shell.operations.filter((call) => call.operation === "window.setFocus").map((call) => call.args.label);

describe("bringing a torn-off board forward", () => {
  it.each([
    { name: "a live tear-off window showing the board", boardId: "p1", brought: ["board-live"] },
    { name: "a tear-off window silent for 120 s", boardId: "p2", brought: [] },
    { name: "a board the main window shows", boardId: "p3", brought: [] },
    { name: "a board never torn off", boardId: "p4", brought: [] },
  ])("$name", async ({ boardId, brought }) => {
    const shell = await openWindows();
    expect(await bringTearOffBoardForward(owner, boardId)).toBe(brought.length > 0);
    expect(focused(shell)).toEqual(brought);
  });

  it("leaves another account's windows alone", async () => {
    const shell = await openWindows();
    expect(await bringTearOffBoardForward({ ...owner, accountId: "a2" }, "p1")).toBe(false);
    expect(focused(shell)).toEqual([]);
  });
});
