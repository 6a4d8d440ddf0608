import { BoardDragPreviewPage } from "@/features/board-drag-preview";

/** The window that follows the pointer while a board is dragged between windows. */
export default function DragPreviewRoot() {
  return <BoardDragPreviewPage />;
}
