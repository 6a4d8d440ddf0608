import type { KeyboardEvent, PointerEvent } from "react";
import { LayoutGrid, X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { BoardRecord } from "./boardWindowsState";
import { useBoardTearOffDrag, type BoardDropHandler } from "./useBoardTearOffDrag";

interface BoardWindowTabProps {
  stateKey: string;
  board: BoardRecord;
  active: boolean;
  onSelect(): void;
  onClose(): void;
  onDrop: BoardDropHandler;
  onKeyDown(event: KeyboardEvent<HTMLButtonElement>): void;
}

/** One board of a tear-off window: selected by a press, dragged to reorder or to move the board elsewhere. */
export function BoardWindowTab({ stateKey, board, active, onSelect, onClose, onDrop, onKeyDown }: BoardWindowTabProps) {
  const t = useTranslate();
  const { dragging, pointerDown } = useBoardTearOffDrag(stateKey, board, onDrop);
  const press = (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    onSelect();
    pointerDown(event);
  };
  return (
    <div
      data-board-tab={board.id}
      data-dragging={dragging || undefined}
      className={mergeClassNames(
        "flex items-center gap-1 rounded-t-md border border-b-0 px-3 py-1 text-sm",
        active ? "bg-card font-medium" : "bg-secondary text-muted-foreground",
        dragging && "opacity-50",
      )}
    >
      <button
        type="button"
        role="tab"
        id={`board-tab-${board.id}`}
        aria-controls={`board-panel-${board.id}`}
        aria-selected={active}
        tabIndex={active ? 0 : -1}
        title={t("tearOff.tabHint", { title: board.title })}
        draggable={false}
        onDragStart={(event) => event.preventDefault()}
        className="flex items-center gap-1.5"
        onPointerDown={press}
        onClick={onSelect}
        onKeyDown={onKeyDown}
      >
        <LayoutGrid className="size-3.5" aria-hidden />
        {board.title}
      </button>
      <button
        type="button"
        aria-label={t("tearOff.closeTab", { title: board.title })}
        title={t("tearOff.closeTabHint")}
        onClick={onClose}
      >
        <X className="size-3.5" />
      </button>
    </div>
  );
}
