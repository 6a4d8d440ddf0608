import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { LoaderCircle } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { useNativeContextActions } from "@/features/desktop-menus";
import { toast } from "@/features/toasts";
import {
  closeCurrentBoardWindow,
  currentBoardWindowId,
  currentWindowBounds,
  updateBoardWindowsState,
} from "./boardWindowsApi";
import {
  assignBoard,
  boardsOfWindow,
  heartbeat,
  MAIN_WINDOW,
  releaseWindow,
  reorderTabs,
  type BoardEntry,
  type BoardWindowsState,
} from "./boardWindowsState";
import { BoardDropOverlay } from "./BoardDropOverlay";
import { BoardWindowTab } from "./BoardWindowTab";
import { frameContains, tabDropTarget, type Point } from "./dropGeometry";
import { useBoardWindows } from "./useBoardWindows";

const HEARTBEAT_MS = 4_000;

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * The page of a tear-off board window: the boards it owns as tabs, kept
 * alive by a heartbeat, handed back to the main window when the page goes
 * or a tab closes, and the window closes itself once it holds none.
 */
export function BoardWindowPage({ renderBoard }: { renderBoard(board: BoardEntry): ReactNode }) {
  const t = useTranslate();
  const { key, state, now } = useBoardWindows();
  const windowId = currentBoardWindowId();
  const boards = boardsOfWindow(state, windowId, now);
  const entry = state.windows[windowId];
  const [chosen, setChosen] = useState<string | null>(null);
  const strip = useRef<HTMLDivElement>(null);
  const closing = useAutoClose(key, windowId, boards, state);
  useHeartbeat(key, windowId, closing);
  useReleaseOnPageHide(key, windowId);
  // The main window's menu sync is not mounted here; the boards' own context menus still answer.
  useNativeContextActions();

  useEffect(() => {
    if (entry?.activeBoardId) setChosen(entry.activeBoardId);
  }, [entry?.activeBoardId]);
  const active = boards.find((board) => board.id === chosen) ?? boards[0];
  useEffect(() => {
    document.title = active?.title ?? "Plinthwick Board";
  }, [active?.title]);

  if (entry?.ready === false) return <Busy label={t("tearOff.opening")} />;
  if (!active) return <Busy label={t("tearOff.updating")} />;
  const closeTab = (board: BoardEntry) => {
    const index = boards.indexOf(board);
    if (board.id === active.id) setChosen((boards[index + 1] ?? boards[index - 1])?.id ?? null);
    updateBoardWindowsState(key, (current) => assignBoard(current, board, MAIN_WINDOW, Date.now())).catch(
      (failure: unknown) => toast.error(failureText(failure)),
    );
  };
  const select = (board: BoardEntry) => {
    setChosen(board.id);
    document.getElementById(`board-tab-${board.id}`)?.focus();
  };
  const onTabKey = (event: KeyboardEvent<HTMLButtonElement>, board: BoardEntry) => {
    const index = boards.indexOf(board);
    const next = tabKeyTarget(event.key, index, boards.length);
    if (event.key === "Delete") closeTab(board);
    else if (next !== null) select(boards[next]);
    else return;
    event.preventDefault();
  };
  /** A tab let go on the strip takes its new place there; anywhere else the board moves. */
  const reorderOnStrip = (board: BoardEntry, point: Point): boolean => {
    const bounds = strip.current?.getBoundingClientRect();
    if (!bounds || !frameContains(bounds, point)) return false;
    const tabs = [...(strip.current?.querySelectorAll<HTMLElement>("[data-board-tab]") ?? [])].map((tab) => {
      const rect = tab.getBoundingClientRect();
      return { id: tab.dataset.boardTab ?? "", centerX: rect.x + rect.width / 2 };
    });
    const before = tabDropTarget(tabs, board.id, point.x);
    updateBoardWindowsState(key, (current) => reorderTabs(current, windowId, board.id, before, Date.now())).catch(
      (failure: unknown) => toast.error(failureText(failure)),
    );
    return true;
  };
  return (
    <div className="flex h-screen min-h-0 flex-col" data-testid="board-window">
      <BoardDropOverlay />
      {boards.length > 1 ? (
        <div ref={strip} role="tablist" aria-label={t("tearOff.openBoards")} className="flex gap-1 border-b px-2 pt-2">
          {boards.map((board) => (
            <BoardWindowTab
              key={board.id}
              stateKey={key}
              board={board}
              active={board.id === active.id}
              onSelect={() => setChosen(board.id)}
              onClose={() => closeTab(board)}
              onDrop={(point) => reorderOnStrip(board, point)}
              onKeyDown={(event) => onTabKey(event, board)}
            />
          ))}
        </div>
      ) : null}
      {boards.map((board) => (
        <div
          key={board.id}
          role="tabpanel"
          id={`board-panel-${board.id}`}
          aria-labelledby={boards.length > 1 ? `board-tab-${board.id}` : undefined}
          aria-label={boards.length > 1 ? undefined : board.title}
          hidden={board.id !== active.id}
          className="min-h-0 flex-1"
        >
          {board.id === active.id ? renderBoard(board) : null}
        </div>
      ))}
    </div>
  );
}

/** The tab a key selects: the neighbours in a ring, the first and the last; null for other keys. */
function tabKeyTarget(key: string, index: number, count: number): number | null {
  if (key === "ArrowLeft") return (index - 1 + count) % count;
  if (key === "ArrowRight") return (index + 1) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

function Busy({ label }: { label: string }) {
  return (
    <div className="flex h-screen items-center justify-center" role="status" aria-label={label}>
      <LoaderCircle className="size-6 animate-spin text-muted-foreground" />
    </div>
  );
}

/** The window's sign of life: at once, every 4 s and on focus, unless it is closing itself. */
function useHeartbeat(key: string, windowId: string, closing: boolean) {
  useEffect(() => {
    if (closing || windowId === MAIN_WINDOW) return;
    const beat = () => {
      void currentWindowBounds()
        .then((bounds) => updateBoardWindowsState(key, (state) => heartbeat(state, windowId, Date.now(), bounds)))
        .catch((failure: unknown) => toast.error(failureText(failure)));
    };
    beat();
    const timer = window.setInterval(beat, HEARTBEAT_MS);
    window.addEventListener("focus", beat);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", beat);
    };
  }, [key, windowId, closing]);
}

/** A window going for good hands its boards back to the main window. */
function useReleaseOnPageHide(key: string, windowId: string) {
  useEffect(() => {
    if (windowId === MAIN_WINDOW) return;
    const release = () =>
      void updateBoardWindowsState(key, (state) => releaseWindow(state, windowId)).catch(() => undefined);
    window.addEventListener("pagehide", release);
    return () => window.removeEventListener("pagehide", release);
  }, [key, windowId]);
}

/**
 * Once the window held a board and holds none any more (and none of its
 * boards is on its way into a window being made), it removes its entry
 * and closes.
 */
function useAutoClose(key: string, windowId: string, boards: readonly BoardEntry[], state: BoardWindowsState) {
  const [closing, setClosing] = useState(false);
  const owned = useRef(new Set<string>());
  useEffect(() => {
    owned.current = new Set();
  }, [key]);
  for (const board of boards) owned.current.add(board.id);
  const arriving = [...owned.current].some((id) => {
    const owner = state.boards[id]?.owner;
    return owner !== undefined && state.windows[owner]?.ready === false;
  });
  const empty = boards.length === 0 && owned.current.size > 0 && windowId !== MAIN_WINDOW && !arriving;
  useEffect(() => {
    if (!empty || closing) return;
    setClosing(true);
    updateBoardWindowsState(key, (current) => releaseWindow(current, windowId))
      .then(closeCurrentBoardWindow)
      .catch((failure: unknown) => {
        setClosing(false);
        toast.error(failureText(failure));
      });
  }, [empty, closing, key, windowId]);
  return closing;
}
