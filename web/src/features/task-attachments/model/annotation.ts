// Drawing over an image attachment: the marks a person adds (free strokes,
// arrows, text), drawn onto a canvas of the image's own size, and the name
// the saved picture takes.

export const BRUSH_COLORS = ["#ef4444", "#f59e0b", "#22c55e", "#3b82f6", "#111827", "#ffffff"] as const;
export const BRUSH_WIDTHS = [3, 6, 12] as const;

export type Point = { x: number; y: number };
type Pen = { color: string; width: number };

export type Mark =
  | (Pen & { kind: "stroke"; points: Point[] })
  | (Pen & { kind: "arrow"; from: Point; to: Point })
  | (Pen & { kind: "text"; at: Point; text: string });

export type AnnotationTool = Mark["kind"];

const EDITED_SUFFIX = /-modificata$/i;

/** The saved picture's name: the source's name without extension and without a trailing "-modificata", as PNG. */
export function annotatedFileName(sourceName: string): string {
  const base = sourceName
    .trim()
    .replace(/\.[^./\\]*$/, "")
    .replace(EDITED_SUFFIX, "")
    .trim();
  return `${base || "immagine"}.png`;
}

/** A pointer position on the shown image, in the image's own pixels. */
export function imagePoint(
  client: Point,
  shown: { left: number; top: number; width: number; height: number },
  image: { width: number; height: number },
): Point {
  const scaleX = shown.width > 0 ? image.width / shown.width : 1;
  const scaleY = shown.height > 0 ? image.height / shown.height : 1;
  return { x: (client.x - shown.left) * scaleX, y: (client.y - shown.top) * scaleY };
}

/** The two strokes of an arrow's head at `to`, each as long as five widths (at least 12 pixels). */
export function arrowHead(from: Point, to: Point, width: number): [Point, Point] {
  const angle = Math.atan2(to.y - from.y, to.x - from.x);
  const length = Math.max(12, width * 5);
  const side = (turn: number): Point => ({
    x: to.x - length * Math.cos(angle + turn),
    y: to.y - length * Math.sin(angle + turn),
  });
  return [side(Math.PI / 6), side(-Math.PI / 6)];
}

function drawMark(context: CanvasRenderingContext2D, mark: Mark): void {
  context.strokeStyle = mark.color;
  context.fillStyle = mark.color;
  context.lineWidth = mark.width;
  context.lineCap = "round";
  context.lineJoin = "round";
  if (mark.kind === "text") {
    context.font = `${Math.max(14, mark.width * 5)}px sans-serif`;
    context.textBaseline = "top";
    context.fillText(mark.text, mark.at.x, mark.at.y);
    return;
  }
  if (mark.kind === "stroke" && mark.points.length === 1) {
    const [dot] = mark.points;
    context.beginPath();
    context.arc(dot.x, dot.y, mark.width / 2, 0, Math.PI * 2);
    context.fill();
    return;
  }
  const path = mark.kind === "stroke" ? mark.points : [mark.from, mark.to];
  context.beginPath();
  path.forEach((point, index) => (index === 0 ? context.moveTo(point.x, point.y) : context.lineTo(point.x, point.y)));
  if (mark.kind === "arrow") {
    const [left, right] = arrowHead(mark.from, mark.to, mark.width);
    context.moveTo(left.x, left.y);
    context.lineTo(mark.to.x, mark.to.y);
    context.lineTo(right.x, right.y);
  }
  context.stroke();
}

/** The image with every mark over it, in the order they were made. */
export function drawAnnotated(
  context: CanvasRenderingContext2D,
  image: CanvasImageSource,
  marks: readonly Mark[],
): void {
  context.clearRect(0, 0, context.canvas.width, context.canvas.height);
  context.drawImage(image, 0, 0, context.canvas.width, context.canvas.height);
  for (const mark of marks) drawMark(context, mark);
}
