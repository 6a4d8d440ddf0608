import { useRef, useState, type PointerEvent, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { toast } from "@/features/toasts";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { createBoardWindow, currentBoardWindowId } from "./boardWindowsApi";
import { boardWindowOwner, MAIN_WINDOW, type BoardRecord } from "./boardWindowsState";
import { useBoardWindows } from "./useBoardWindows";

const DRAG_START_DISTANCE = 6;
/** The new window, 1280 wide, is centred on the pointer with its top a little above it. */
const NEW_WINDOW_OFFSET = { x: 640, y: 24 };

/**
 * A board that can leave the main window: drawn only by the window that
 * owns it; in the main window with a handle that, dragged out of the
 * window and released, opens the board in a window of its own. Outside
 * the desktop application the board simply stays in its page.
 */
export function TearOffBoardFrame({ board, children }: { board: BoardRecord; children: ReactNode }) {
  const { key, state, now } = useBoardWindows();
  if (!isDesktopApp()) return <>{children}</>;
  const windowId = currentBoardWindowId();
  if (boardWindowOwner(state, board.id, now) !== windowId) return null;
  if (windowId !== MAIN_WINDOW) return <>{children}</>;
  return (
    <div className="flex h-full min-h-0 flex-col">
      <TearOffHandle board={board} stateKey={key} />
      <div className="min-h-0 flex-1">{children}</div>
    </div>
  );
}

type Press = { pointerId: number; x: number; y: number; moved: boolean };

function outsideViewport(event: PointerEvent<HTMLElement>): boolean {
  return (
    event.clientX < 0 || event.clientY < 0 || event.clientX >= window.innerWidth || event.clientY >= window.innerHeight
  );
}

function TearOffHandle({ board, stateKey }: { board: BoardRecord; stateKey: string }) {
  const t = useTranslate();
  const press = useRef<Press | null>(null);
  const [dragging, setDragging] = useState(false);
  const end = (event: PointerEvent<HTMLElement>) => {
    press.current = null;
    setDragging(false);
    if (event.currentTarget.hasPointerCapture(event.pointerId))
      event.currentTarget.releasePointerCapture(event.pointerId);
  };
  return (
    <button
      type="button"
      draggable={false}
      aria-label={t("tearOff.dragBoard", { title: board.title })}
      title={t("tearOff.dragHint")}
      data-testid="board-tear-off-handle"
      className="mx-auto flex h-3 w-24 shrink-0 cursor-grab items-center justify-center"
      onPointerDown={(event) => {
        if (event.button !== 0 || press.current) return;
        event.preventDefault();
        press.current = { pointerId: event.pointerId, x: event.screenX, y: event.screenY, moved: false };
        try {
          event.currentTarget.setPointerCapture(event.pointerId);
        } catch {
          // Without the capture the drag ends when the pointer leaves the page.
        }
      }}
      onPointerMove={(event) => {
        const current = press.current;
        if (!current || current.pointerId !== event.pointerId || current.moved) return;
        if (Math.hypot(event.screenX - current.x, event.screenY - current.y) < DRAG_START_DISTANCE) return;
        current.moved = true;
        setDragging(true);
      }}
      onPointerUp={(event) => {
        const current = press.current;
        if (!current || current.pointerId !== event.pointerId) return;
        const out = current.moved && outsideViewport(event);
        const at = { x: event.screenX - NEW_WINDOW_OFFSET.x, y: event.screenY - NEW_WINDOW_OFFSET.y };
        end(event);
        if (!out) return;
        createBoardWindow(stateKey, board, at).catch((failure: unknown) =>
          toast.error(failure instanceof Error ? failure.message : String(failure)),
        );
      }}
      onPointerCancel={end}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          press.current = null;
          setDragging(false);
        }
      }}
    >
      <span className={mergeClassNames("h-1 w-12 rounded-full bg-border", dragging && "bg-primary")} aria-hidden />
    </button>
  );
}
