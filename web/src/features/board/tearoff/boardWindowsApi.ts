// The board windows of the desktop application: the shared state in the
// local store (read-modify-write, retried when another window wrote
// first) and the shell's windows that show the torn-off boards.
import { asError, isDesktopApp } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import { isStoreConflict, persistentStore, updateStoredJson } from "@/platform/store/persistentStore";
import {
  markWindowReady,
  MAIN_WINDOW,
  parseBoardWindowsState,
  releaseWindow,
  reserveWindow,
  rollBackWindow,
  type BoardRecord,
  type BoardWindowsState,
  type WindowBounds,
} from "./boardWindowsState";

export const BOARD_WINDOWS_CHANGE_EVENT = "board-windows-change";
const WRITE_ATTEMPTS = 5;
const WINDOW_SIZE = { width: 1280, height: 800, minWidth: 640, minHeight: 480 };

export const BOARD_WINDOW_PATH = "/board-window";

/** This page's window: a tear-off window names itself in the "boardWindow" query parameter. */
export function currentBoardWindowId(): string {
  return new URLSearchParams(window.location.search).get("boardWindow") || MAIN_WINDOW;
}

async function shell(operation: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return await requireShell().shell(operation, args);
  } catch (failure) {
    throw asError(failure);
  }
}

export function readBoardWindowsState(key: string): BoardWindowsState {
  return parseBoardWindowsState(persistentStore.getItem(key));
}

/** Changes the shared state; a write that crossed another window's is tried again, five times in all. */
export async function updateBoardWindowsState(
  key: string,
  mutate: (state: BoardWindowsState) => BoardWindowsState,
): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      await updateStoredJson(key, parseBoardWindowsState, mutate);
      break;
    } catch (failure) {
      if (!isStoreConflict(failure) || attempt >= WRITE_ATTEMPTS) throw failure;
    }
  }
  window.dispatchEvent(new Event(BOARD_WINDOWS_CHANGE_EVENT));
}

/**
 * A window of its own for the board: reserved in the state first, so no
 * other window draws the board, then made, shown and focused. A window
 * that cannot be made leaves the state as it was.
 */
export async function createBoardWindow(key: string, board: BoardRecord, at?: { x: number; y: number }) {
  if (!isDesktopApp()) return;
  const label = `board-${crypto.randomUUID()}`;
  const kept = readBoardWindowsState(key).boards[board.id];
  let made = false;
  try {
    await updateBoardWindowsState(key, (state) => reserveWindow(state, label, board, Date.now()));
    await shell("webview.create", {
      label,
      url: `${BOARD_WINDOW_PATH}?boardWindow=${encodeURIComponent(label)}`,
      title: board.title,
      visible: false,
      ...WINDOW_SIZE,
      ...(at ? { x: Math.round(at.x), y: Math.round(at.y) } : {}),
    });
    made = true;
    await updateBoardWindowsState(key, (state) => markWindowReady(state, label, board, Date.now()));
    await shell("window.show", { label });
    await shell("window.setFocus", { label });
  } catch (failure) {
    await updateBoardWindowsState(key, (state) => rollBackWindow(state, label, board.id, kept)).catch(() => undefined);
    if (made) await shell("window.close", { label }).catch(() => undefined);
    throw failure;
  }
}

/** Closes this page's window; the main window never closes this way. */
export async function closeCurrentBoardWindow(): Promise<void> {
  if (!isDesktopApp() || currentBoardWindowId() === MAIN_WINDOW) return;
  await shell("window.close");
}

/** This window's frame on screen, for the state; unknown when the shell cannot tell. */
export async function currentWindowBounds(): Promise<WindowBounds | undefined> {
  try {
    const [position, size] = (await Promise.all([shell("window.outerPosition"), shell("window.outerSize")])) as [
      { x: number; y: number },
      { width: number; height: number },
    ];
    return { x: position.x, y: position.y, width: size.width, height: size.height };
  } catch {
    return undefined;
  }
}

/**
 * Windows the state still lists but the shell no longer has (closed, or
 * gone without a word) hand their boards back to the main window.
 */
export async function forgetClosedWindows(key: string, state: BoardWindowsState): Promise<void> {
  const listed = Object.entries(state.windows).filter(([id, entry]) => id !== MAIN_WINDOW && entry.ready !== false);
  if (listed.length === 0) return;
  const labels = await shell("window.getAllWindows");
  const open = new Set(Array.isArray(labels) ? labels : []);
  const gone = listed.map(([id]) => id).filter((id) => !open.has(id));
  if (gone.length === 0) return;
  await updateBoardWindowsState(key, (current) => gone.reduce(releaseWindow, current));
}
