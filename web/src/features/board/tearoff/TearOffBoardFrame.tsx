import type { ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { currentBoardWindowId } from "./boardWindowsApi";
import { boardWindowOwner, MAIN_WINDOW, type BoardRecord } from "./boardWindowsState";
import { useBoardTearOffDrag } from "./useBoardTearOffDrag";
import { useBoardWindows } from "./useBoardWindows";

/**
 * A board that can leave the main window: drawn only by the window that
 * owns it; in the main window with a handle that, dragged out of the
 * window and released, opens the board in a window of its own, or docks it
 * into the board window it is released over. Outside
 * the desktop application the board simply stays in its page; a disabled
 * frame leaves the board to the frame around it.
 */
export function TearOffBoardFrame({
  board,
  children,
  enabled = true,
}: {
  board: BoardRecord;
  children: ReactNode;
  enabled?: boolean;
}) {
  const { key, state, now } = useBoardWindows();
  if (!enabled || !isDesktopApp()) return <>{children}</>;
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

function TearOffHandle({ board, stateKey }: { board: BoardRecord; stateKey: string }) {
  const t = useTranslate();
  const { dragging, pointerDown } = useBoardTearOffDrag(stateKey, board);
  return (
    <button
      type="button"
      draggable={false}
      aria-label={t("tearOff.dragBoard", { title: board.title })}
      title={t("tearOff.dragHint")}
      data-testid="board-tear-off-handle"
      data-dragging={dragging || undefined}
      className="mx-auto flex h-3 w-24 shrink-0 cursor-grab items-center justify-center"
      onPointerDown={pointerDown}
    >
      <span className={mergeClassNames("h-1 w-12 rounded-full bg-border", dragging && "bg-primary")} aria-hidden />
    </button>
  );
}
