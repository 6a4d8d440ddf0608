import { isRecord, parseJsonValue } from "@/platform/store/persistedSetting";

/** A board that can live in a window of its own: the global board, or one project's. */
export interface BoardRecord {
  id: string;
  title: string;
  projectId?: string;
}

export interface WindowBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface WindowEntry {
  title: string;
  /** Last sign of life, milliseconds since 1970. */
  seen: number;
  /** False while the window is being made. */
  ready?: boolean;
  activeBoardId?: string;
  bounds?: WindowBounds;
  tabOrder?: string[];
  /** The main window's count of boards handed to it. */
  activation?: number;
}

export type BoardEntry = BoardRecord & { owner: string };

/** Which window shows which board, shared by every window of one user and account. */
export interface BoardWindowsState {
  windows: Record<string, WindowEntry>;
  boards: Record<string, BoardEntry>;
}

export const MAIN_WINDOW = "main";
export const MAIN_WINDOW_TITLE = "Finestra principale";
/** A window silent this long no longer holds its boards. */
export const WINDOW_LIVE_MS = 120_000;

export const GLOBAL_BOARD: BoardRecord = { id: "global", title: "Board globale" };

export function projectBoard(projectId: string, name: string | null | undefined): BoardRecord {
  return { id: projectId, projectId, title: name?.trim() || "Board progetto" };
}

/** Whose board windows these are: the user and the account, joined by ":". */
export function boardWindowsScope(userId: string | null, accountId: string | null): string {
  return `${userId ?? ""}:${accountId ?? ""}`;
}

/** The store key of the state of one scope. */
export function boardWindowsKey(scope: string): string {
  return `plinthwick.board-windows.${scope}`;
}

/** The stored state; anything unreadable reads as no windows and no boards. */
export function parseBoardWindowsState(raw: string | null): BoardWindowsState {
  const value = parseJsonValue(raw);
  const record = isRecord(value) ? value : {};
  return {
    windows: isRecord(record.windows) ? (record.windows as Record<string, WindowEntry>) : {},
    boards: isRecord(record.boards) ? (record.boards as Record<string, BoardEntry>) : {},
  };
}

export function isLiveWindow(entry: WindowEntry | undefined, now: number): boolean {
  return entry !== undefined && entry.ready !== false && now - entry.seen < WINDOW_LIVE_MS;
}

/** The window that shows a board: its recorded owner while that one lives, else the main window. */
export function boardWindowOwner(state: BoardWindowsState, boardId: string, now: number): string {
  const owner = state.boards[boardId]?.owner;
  if (!owner || owner === MAIN_WINDOW) return MAIN_WINDOW;
  return isLiveWindow(state.windows[owner], now) ? owner : MAIN_WINDOW;
}

/** The boards a window shows, in its tab order, the unlisted ones last. */
export function boardsOfWindow(state: BoardWindowsState, windowId: string, now: number): BoardEntry[] {
  const owned = Object.values(state.boards).filter((board) => boardWindowOwner(state, board.id, now) === windowId);
  const order = state.windows[windowId]?.tabOrder ?? [];
  const rank = (id: string) => (order.includes(id) ? order.indexOf(id) : order.length);
  return owned.sort((a, b) => rank(a.id) - rank(b.id));
}

/** The board goes to the window; the main window counts the boards handed to it. */
export function assignBoard(
  state: BoardWindowsState,
  board: BoardRecord,
  windowId: string,
  now: number,
): BoardWindowsState {
  const next = {
    windows: { ...state.windows },
    boards: { ...state.boards, [board.id]: { ...board, owner: windowId } },
  };
  const entry = state.windows[windowId];
  if (windowId === MAIN_WINDOW) {
    next.windows[MAIN_WINDOW] = {
      ...entry,
      title: MAIN_WINDOW_TITLE,
      seen: now,
      activeBoardId: board.id,
      activation: (entry?.activation ?? 0) + 1,
    };
  } else if (entry) {
    next.windows[windowId] = { ...entry, activeBoardId: board.id };
  }
  return next;
}

/** The board recorded as shown by the window, nothing else changed (a drag takes it along). */
export function withBoardOwner(state: BoardWindowsState, board: BoardRecord, windowId: string): BoardWindowsState {
  return { ...state, boards: { ...state.boards, [board.id]: { ...board, owner: windowId } } };
}

/** A window being made, holding the board already, so no other window draws it meanwhile. */
export function reserveWindow(
  state: BoardWindowsState,
  windowId: string,
  board: BoardRecord,
  now: number,
): BoardWindowsState {
  return {
    windows: { ...state.windows, [windowId]: { title: board.title, seen: now, ready: false, activeBoardId: board.id } },
    boards: { ...state.boards, [board.id]: { ...board, owner: windowId } },
  };
}

export function markWindowReady(state: BoardWindowsState, windowId: string, board: BoardRecord, now: number) {
  return {
    ...state,
    windows: { ...state.windows, [windowId]: { title: board.title, seen: now, ready: true, activeBoardId: board.id } },
  };
}

/** A window that could not be made: its entry goes, the board back to what it was before. */
export function rollBackWindow(
  state: BoardWindowsState,
  windowId: string,
  boardId: string,
  kept: BoardEntry | undefined,
): BoardWindowsState {
  const windows = { ...state.windows };
  delete windows[windowId];
  const boards = { ...state.boards };
  if (boards[boardId]?.owner === windowId) {
    if (kept) boards[boardId] = kept;
    else delete boards[boardId];
  }
  return { windows, boards };
}

/** A window that goes: its entry is dropped and its boards return to the main window. */
export function releaseWindow(state: BoardWindowsState, windowId: string): BoardWindowsState {
  const windows = { ...state.windows };
  delete windows[windowId];
  const boards = Object.fromEntries(
    Object.entries(state.boards).map(([id, board]) => [
      id,
      board.owner === windowId ? { ...board, owner: MAIN_WINDOW } : board,
    ]),
  );
  return { windows, boards };
}

/** A board that is gone for good (its project was deleted) leaves the state; its window keeps its other boards. */
export function forgetBoard(state: BoardWindowsState, boardId: string): BoardWindowsState {
  const boards = { ...state.boards };
  delete boards[boardId];
  return { ...state, boards };
}

/** A window's sign of life: its title from its boards, the time and where it is on screen. */
export function heartbeat(
  state: BoardWindowsState,
  windowId: string,
  now: number,
  bounds: WindowBounds | undefined,
): BoardWindowsState {
  const entry = state.windows[windowId];
  const titles = boardsOfWindow(state, windowId, now).map((board) => board.title);
  const title = titles.length > 0 ? titles.join(" · ") : entry?.title || "Board";
  return {
    ...state,
    windows: { ...state.windows, [windowId]: { ...entry, title, seen: now, ...(bounds ? { bounds } : {}) } },
  };
}

/** The windows that count as open, with their entries. */
export function liveBoardWindows(state: BoardWindowsState, now: number): [string, WindowEntry][] {
  return Object.entries(state.windows).filter(([, entry]) => isLiveWindow(entry, now));
}

/**
 * A tab dragged to a new place in its window's strip: before `beforeId`, or
 * last without one. Only boards the window still owns keep a place; a
 * window that lost its entry or the dragged board is left alone.
 */
export function reorderTabs(
  state: BoardWindowsState,
  windowId: string,
  draggedId: string,
  beforeId: string | null,
  now: number,
): BoardWindowsState {
  const entry = state.windows[windowId];
  if (!entry || boardWindowOwner(state, draggedId, now) !== windowId) return state;
  const owned = new Set(boardsOfWindow(state, windowId, now).map((board) => board.id));
  const order = [...new Set([...(entry.tabOrder ?? []), ...owned])].filter((id) => owned.has(id) && id !== draggedId);
  const at = beforeId === null ? -1 : order.indexOf(beforeId);
  order.splice(at < 0 ? order.length : at, 0, draggedId);
  return { ...state, windows: { ...state.windows, [windowId]: { ...entry, tabOrder: order } } };
}
