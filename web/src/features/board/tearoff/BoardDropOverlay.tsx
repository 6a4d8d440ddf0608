import { useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { assignBoardToWindow, currentBoardWindowId, focusBoardWindow, readBoardWindowsState } from "./boardWindowsApi";
import { MAIN_WINDOW } from "./boardWindowsState";
import { useBoardWindows } from "./useBoardWindows";

export const BOARD_DRAG_TYPE = "application/x-plinthwick-board";

/** The board a drop payload names, when it is of this user and account and still where it says it comes from. */
function droppedBoard(key: string, scope: string, text: string) {
  let payload: unknown;
  try {
    payload = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof payload !== "object" || payload === null) return null;
  const { scope: from, boardId, source } = payload as Record<string, unknown>;
  if (from !== scope || typeof boardId !== "string" || typeof source !== "string") return null;
  const board = readBoardWindowsState(key).boards[boardId];
  return board?.owner === source ? { board, source } : null;
}

/** Takes a board dragged here from another window as a drag of the page (a drop from the system's drag). */
export function BoardDropOverlay() {
  const t = useTranslate();
  const { scope, key } = useBoardWindows();
  const [over, setOver] = useState(false);
  useEffect(() => {
    if (!isDesktopApp()) return;
    const carries = (event: DragEvent) => event.dataTransfer?.types.includes(BOARD_DRAG_TYPE) ?? false;
    const onOver = (event: DragEvent) => {
      if (!carries(event)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
      setOver(true);
    };
    const onLeave = (event: DragEvent) => {
      if (event.relatedTarget === null) setOver(false);
    };
    const onEnd = () => setOver(false);
    const onDrop = (event: DragEvent) => {
      setOver(false);
      const found = droppedBoard(key, scope, event.dataTransfer?.getData(BOARD_DRAG_TYPE) ?? "");
      if (!found) return;
      event.preventDefault();
      event.stopPropagation();
      const here = currentBoardWindowId();
      if (found.source === here) return;
      void assignBoardToWindow(key, found.board, here)
        .then(() => focusBoardWindow(key, found.board.id, here === MAIN_WINDOW))
        .catch((failure: unknown) => toast.error(failure instanceof Error ? failure.message : String(failure)));
    };
    window.addEventListener("dragenter", onOver);
    window.addEventListener("dragover", onOver);
    window.addEventListener("dragleave", onLeave);
    window.addEventListener("dragend", onEnd);
    window.addEventListener("drop", onDrop, true);
    return () => {
      window.removeEventListener("dragenter", onOver);
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("dragleave", onLeave);
      window.removeEventListener("dragend", onEnd);
      window.removeEventListener("drop", onDrop, true);
    };
  }, [scope, key]);
  if (!over) return null;
  return (
    <div
      className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center border-4 border-dashed border-primary bg-primary/5"
      data-testid="board-drop-overlay"
    >
      <span className="rounded-md bg-card px-4 py-2 text-sm font-medium shadow-card">{t("tearOff.dropHere")}</span>
    </div>
  );
}
