// The picture of a board being dragged between windows: drawn in the
// dragging page and as the whole page of the preview window.
export { createBoardDragPreview, movePreview, PREVIEW_GRIP, PREVIEW_SIZE, type Point } from "./boardDragPreview";
export { BOARD_PREVIEW_READY_EVENT, BoardDragPreviewPage } from "./BoardDragPreviewPage";
