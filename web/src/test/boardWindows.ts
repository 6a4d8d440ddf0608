// A tear-off board window as its page finds itself: the shell of a window
// other than the main one, the address that names it and the windows record
// saying which boards it holds.
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { installMenuShellDouble } from "./menuShellDouble";

type Board = { id: string; projectId?: string; title: string };

export async function openBoardWindow(
  windowId: string,
  boards: readonly Board[],
  { userId, accountId }: { userId: string; accountId: string },
) {
  const shell = installMenuShellDouble(windowId);
  shell.store.entries.set(
    // The record's key is stored; every window of the user in that account reads it.
    `plinthwick.board-windows.${userId}:${accountId}`,
    JSON.stringify({
      windows: { [windowId]: { title: boards[0]?.title ?? "", seen: Date.now(), ready: true } },
      boards: Object.fromEntries(boards.map((board) => [board.id, { ...board, owner: windowId }])),
    }),
  );
  window.history.replaceState(null, "", `/board-window?boardWindow=${windowId}`);
  await loadPersistentStore();
  return shell;
}
