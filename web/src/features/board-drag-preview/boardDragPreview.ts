// The picture of a dragged board: its title over three miniature columns.
// Drawn in the page until the preview window shows it, and by that window.
export interface Point {
  x: number;
  y: number;
}

/** The pointer holds the preview 130 px from its left and 24 px from its top. */
export const PREVIEW_GRIP: Point = { x: 130, y: 24 };
export const PREVIEW_SIZE = { width: 260, height: 160 };

/** The in-page preview's corner, kept inside the page. */
export function inPagePreviewPosition(point: Point, page: { width: number; height: number }): Point {
  const clamp = (value: number, max: number) => Math.max(0, Math.min(value, max));
  return {
    x: clamp(point.x - PREVIEW_GRIP.x, page.width - PREVIEW_SIZE.width),
    y: clamp(point.y - PREVIEW_GRIP.y, page.height - PREVIEW_SIZE.height),
  };
}

const ACCENTS = ["#d6ae60", "#7899c9", "#76a68b"];
const LINE_WIDTHS = ["60%", "70%", "80%"];

function themed(variable: string, fallback: string): string {
  return `var(${variable}, ${fallback})`;
}

function styled(tag: string, style: Partial<CSSStyleDeclaration>): HTMLElement {
  const element = document.createElement(tag);
  Object.assign(element.style, style);
  return element;
}

function placeholder(index: number): HTMLElement {
  const card = styled("div", {
    boxSizing: "border-box",
    height: "20px",
    padding: "6px",
    marginTop: index === 0 ? "0" : "5px",
    background: themed("--color-background", "#ffffff"),
    border: "1px solid #e2e8f0",
    borderRadius: "4px",
  });
  card.append(styled("div", { height: "3px", width: LINE_WIDTHS[index], background: "#e2e8f0", borderRadius: "2px" }));
  return card;
}

function miniatureColumn(index: number): HTMLElement {
  const column = styled("div", {
    flex: "1",
    padding: "6px",
    borderRadius: "6px",
    background: themed("--color-muted", "#f1f5f9"),
  });
  column.append(
    styled("div", {
      width: "28px",
      height: "4px",
      borderRadius: "2px",
      margin: "2px 0 8px",
      background: ACCENTS[index],
    }),
  );
  for (let card = 0; card < 3 - index; card += 1) column.append(placeholder(card));
  return column;
}

/** A fixed element on the page's body, held by the pointer at `point`; the caller removes it. */
export function createBoardDragPreview(board: { title: string }, point: Point): HTMLElement {
  const corner = inPagePreviewPosition(point, { width: window.innerWidth, height: window.innerHeight });
  const preview = styled("div", {
    position: "fixed",
    left: `${corner.x}px`,
    top: `${corner.y}px`,
    width: `${PREVIEW_SIZE.width}px`,
    height: `${PREVIEW_SIZE.height}px`,
    boxSizing: "border-box",
    padding: "12px",
    zIndex: "2147483647",
    pointerEvents: "none",
    borderRadius: "12px",
    background: themed("--color-background", "#ffffff"),
    color: themed("--color-foreground", "#1e293b"),
    border: `1px solid ${themed("--color-border", "#cbd5e1")}`,
    boxShadow: "0 8px 24px #0002",
    font: "500 12px system-ui, sans-serif",
  });
  preview.dataset.boardDragPreview = "";
  preview.setAttribute("aria-hidden", "true");
  const title = styled("div", {
    marginBottom: "10px",
    whiteSpace: "nowrap",
    overflow: "hidden",
    textOverflow: "ellipsis",
  });
  title.textContent = board.title;
  const columns = styled("div", { display: "flex", gap: "6px", height: "108px" });
  columns.append(...ACCENTS.map((_, index) => miniatureColumn(index)));
  preview.append(title, columns);
  document.body.append(preview);
  return preview;
}

export function movePreview(preview: HTMLElement, point: Point): void {
  const corner = inPagePreviewPosition(point, { width: window.innerWidth, height: window.innerHeight });
  preview.style.left = `${corner.x}px`;
  preview.style.top = `${corner.y}px`;
}
