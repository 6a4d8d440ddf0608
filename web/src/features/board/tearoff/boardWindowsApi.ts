// The board windows of the desktop application: the shared state in the
// local store (read-modify-write, retried when another window wrote
// first) and the shell's windows that show the torn-off boards.
import { asError, isDesktopApp } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import { boardDragButtons } from "@/platform/shell/desktopCommands";
import { isStoreConflict, persistentStore, updateStoredJson } from "@/platform/store/persistentStore";
import {
  assignBoard,
  boardWindowOwner,
  boardWindowsKey,
  boardWindowsScope,
  forgetBoard,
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
import { dropCandidates, frameContains, newWindowPosition, type Point } from "./dropGeometry";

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

/** A window's outer frame on screen (this page's without a label). */
async function windowFrame(label?: string): Promise<WindowBounds> {
  const target = label ? { label } : {};
  const [position, size] = (await Promise.all([
    shell("window.outerPosition", target),
    shell("window.outerSize", target),
  ])) as [Point, { width: number; height: number }];
  return { x: position.x, y: position.y, width: size.width, height: size.height };
}

/** This window's frame on screen, for the state; unknown when the shell cannot tell. */
export async function currentWindowBounds(): Promise<WindowBounds | undefined> {
  try {
    return await windowFrame();
  } catch {
    return undefined;
  }
}

async function openWindowLabels(): Promise<Set<string>> {
  const labels = await shell("window.getAllWindows");
  return new Set(Array.isArray(labels) ? (labels as string[]) : []);
}

/** The board goes to the window and becomes the one it shows. */
export function assignBoardToWindow(key: string, board: BoardRecord, windowId: string): Promise<void> {
  return updateBoardWindowsState(key, (state) => assignBoard(state, board, windowId, Date.now()));
}

/**
 * Brings forward the window that shows the board, with the board on top;
 * false when there is none to bring (still being made, this very window,
 * or the main window unless asked for). A window the shell no longer has
 * is forgotten.
 */
export async function focusBoardWindow(key: string, boardId: string, allowMain = false): Promise<boolean> {
  if (!isDesktopApp()) return false;
  const state = readBoardWindowsState(key);
  const owner = state.boards[boardId]?.owner ?? MAIN_WINDOW;
  const here = currentBoardWindowId();
  if (state.windows[owner]?.ready === false) return false;
  if (owner === MAIN_WINDOW && !allowMain) return false;
  if (owner === here && owner !== MAIN_WINDOW) return false;
  if (!(await openWindowLabels()).has(owner)) {
    await updateBoardWindowsState(key, (current) => {
      const windows = { ...current.windows };
      delete windows[owner];
      return { ...current, windows };
    });
    return false;
  }
  await updateBoardWindowsState(key, (current) => {
    const entry = current.windows[owner];
    if (!entry) return current;
    return {
      ...current,
      windows: { ...current.windows, [owner]: { ...entry, activeBoardId: boardId, seen: Date.now() } },
    };
  });
  await shell("window.show", { label: owner });
  await shell("window.unminimize", { label: owner });
  await shell("window.setFocus", { label: owner });
  return true;
}

export async function cursorPosition(): Promise<Point> {
  return (await shell("window.cursorPosition")) as Point;
}

/** The mouse button, Escape and the pointer, read together while a board is dragged. */
export async function pollBoardDragButtons(): Promise<{ pressed: boolean; canceled: boolean; point: Point }> {
  const [buttons, point] = await Promise.all([boardDragButtons(), cursorPosition()]);
  return { ...buttons, point };
}

async function showsPointer(label: string, point: Point): Promise<boolean> {
  try {
    const [visible, minimized] = await Promise.all([
      shell("window.isVisible", { label }),
      shell("window.isMinimized", { label }),
    ]);
    return visible === true && minimized !== true && frameContains(await windowFrame(label), point);
  } catch {
    // A window that went meanwhile takes no drop.
    return false;
  }
}

/**
 * The window under the pointer: this one when the pointer is in its frame,
 * else the first open, visible and not minimised window holding it, the
 * main window tried first; null over no window.
 */
export async function resolveBoardDropTarget(
  key: string,
  nativePoint?: Point | null,
): Promise<{ owner: string | null; point: Point }> {
  const point = nativePoint ?? (await cursorPosition());
  if (frameContains(await windowFrame(), point)) return { owner: currentBoardWindowId(), point };
  const open = await openWindowLabels();
  const candidates = dropCandidates(readBoardWindowsState(key), currentBoardWindowId(), Date.now());
  for (const label of candidates) {
    if (open.has(label) && (await showsPointer(label, point))) return { owner: label, point };
  }
  return { owner: null, point };
}

/** A board let go: docked into the window under the pointer, or in a new window of its own over no window. */
export async function moveBoardToPoint(key: string, board: BoardRecord, nativePoint?: Point | null): Promise<void> {
  if (!isDesktopApp()) return;
  const { owner, point } = await resolveBoardDropTarget(key, nativePoint);
  if (owner === currentBoardWindowId()) return;
  if (owner === null) return createBoardWindow(key, board, newWindowPosition(point));
  await assignBoardToWindow(key, board, owner);
  await focusBoardWindow(key, board.id, owner === MAIN_WINDOW);
}

/**
 * Windows the state still lists but the shell no longer has (closed, or
 * gone without a word) hand their boards back to the main window.
 */
export async function forgetClosedWindows(key: string, state: BoardWindowsState): Promise<void> {
  const listed = Object.entries(state.windows).filter(([id, entry]) => id !== MAIN_WINDOW && entry.ready !== false);
  if (listed.length === 0) return;
  const open = await openWindowLabels();
  const gone = listed.map(([id]) => id).filter((id) => !open.has(id));
  if (gone.length === 0) return;
  await updateBoardWindowsState(key, (current) => gone.reduce(releaseWindow, current));
}

/**
 * Brings forward the tear-off window that shows the board of this user and
 * account; false when the main window shows it (or outside the desktop
 * application), so the caller opens the board's page instead.
 */
export async function bringTearOffBoardForward(
  owner: { userId: string | null; accountId: string | null },
  boardId: string,
): Promise<boolean> {
  if (!isDesktopApp()) return false;
  const key = boardWindowsKey(boardWindowsScope(owner.userId, owner.accountId));
  if (boardWindowOwner(readBoardWindowsState(key), boardId, Date.now()) === MAIN_WINDOW) return false;
  return focusBoardWindow(key, boardId);
}

/**
 * A deleted project's board leaves the board windows of this user and
 * account: its tab goes, and a window left with no board closes itself.
 */
export async function forgetTearOffBoard(
  owner: { userId: string | null; accountId: string | null },
  boardId: string,
): Promise<void> {
  if (!isDesktopApp()) return;
  const key = boardWindowsKey(boardWindowsScope(owner.userId, owner.accountId));
  await updateBoardWindowsState(key, (state) => forgetBoard(state, boardId));
}
