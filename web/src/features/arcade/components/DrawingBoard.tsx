// The drawing board: the server's strokes, plus, for the drawer, the stroke
// being drawn and the chunks still on their way, sent one after another.
import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { BOARD_COLOURS, BOARD_SIZE, BOARD_WIDTHS } from "../model/games";
import type { Stroke } from "../model/snapshot";
import { beginStroke, clampToBoard, endStroke, extendStroke, type StrokeDraft } from "../model/strokeChunks";

function paint(canvas: HTMLCanvasElement, strokes: readonly Stroke[]) {
  const context = canvas.getContext("2d");
  if (!context) return;
  context.clearRect(0, 0, BOARD_SIZE.width, BOARD_SIZE.height);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, BOARD_SIZE.width, BOARD_SIZE.height);
  for (const stroke of strokes) paintStroke(context, stroke);
}

function paintStroke(context: CanvasRenderingContext2D, { color, width, points }: Stroke) {
  if (points.length === 0) return;
  context.lineCap = "round";
  context.lineJoin = "round";
  context.strokeStyle = color;
  context.lineWidth = width;
  context.beginPath();
  points.forEach(([x, y], index) => {
    const px = x * BOARD_SIZE.width;
    const py = y * BOARD_SIZE.height;
    if (index === 0) context.moveTo(px, py);
    else context.lineTo(px, py);
  });
  context.stroke();
}

// A chunk the backend did not take (a network fault, or another command still
// running) is tried again a few times before it is given up.
const SEND_ATTEMPTS = 3;
const RETRY_MS = 250;

export function DrawingBoard({
  strokes,
  drawing,
  send,
  clear,
}: {
  strokes: readonly Stroke[];
  drawing: boolean;
  send: (stroke: Stroke) => Promise<boolean>;
  clear: () => void;
}) {
  const t = useTranslate();
  const canvas = useRef<HTMLCanvasElement>(null);
  const [color, setColor] = useState<string>(BOARD_COLOURS[0].color);
  const [width, setWidth] = useState<number>(BOARD_WIDTHS[0].width);
  const draft = useRef<StrokeDraft | null>(null);
  const queue = useRef<Stroke[]>([]);
  const sending = useRef(false);

  // The whole board is painted again only when the server's strokes change;
  // the stroke being drawn is painted segment by segment as the pointer moves,
  // so drawing renders nothing.
  useEffect(() => {
    if (canvas.current)
      paint(canvas.current, [...strokes, ...queue.current, ...(draft.current ? [draft.current] : [])]);
  }, [strokes]);

  const paintOnBoard = (stroke: Stroke) => {
    const context = canvas.current?.getContext("2d");
    if (context) paintStroke(context, stroke);
  };
  const pump = async () => {
    if (sending.current) return;
    sending.current = true;
    while (queue.current.length > 0) {
      for (let attempt = 1; attempt <= SEND_ATTEMPTS; attempt += 1) {
        if (await send(queue.current[0])) break;
        if (attempt < SEND_ATTEMPTS) await new Promise((resolve) => setTimeout(resolve, RETRY_MS));
      }
      queue.current.shift();
    }
    sending.current = false;
  };
  const enqueue = (stroke: Stroke | null) => {
    if (!stroke) return;
    queue.current.push(stroke);
    void pump();
  };
  const pointOf = (event: React.PointerEvent<HTMLCanvasElement>): [number, number] => {
    const box = event.currentTarget.getBoundingClientRect();
    return [clampToBoard((event.clientX - box.left) / box.width), clampToBoard((event.clientY - box.top) / box.height)];
  };

  return (
    <div className="space-y-2">
      <canvas
        ref={canvas}
        width={BOARD_SIZE.width}
        height={BOARD_SIZE.height}
        aria-label={t("arcade.board")}
        data-testid="arcade-board"
        className={`w-full touch-none rounded-lg border bg-white ${drawing ? "cursor-crosshair" : ""}`}
        onPointerDown={(event) => {
          if (!drawing || event.button !== 0) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          draft.current = beginStroke(color, width, pointOf(event), performance.now());
          paintOnBoard(draft.current);
        }}
        onPointerMove={(event) => {
          if (!draft.current) return;
          const { color: ink, width: size, points } = draft.current;
          const point = pointOf(event);
          paintOnBoard({ color: ink, width: size, points: [points[points.length - 1], point] });
          const next = extendStroke(draft.current, point, performance.now());
          draft.current = next.draft;
          enqueue(next.chunk);
        }}
        onPointerUp={() => {
          if (!draft.current) return;
          enqueue(endStroke(draft.current));
          draft.current = null;
        }}
        onPointerCancel={() => {
          draft.current = null;
        }}
      />
      {drawing ? (
        <div className="flex flex-wrap items-center gap-2">
          {BOARD_COLOURS.map((entry) => (
            <button
              key={entry.color}
              type="button"
              aria-label={t(`arcade.colours.${entry.name}`)}
              aria-pressed={color === entry.color}
              className="size-7 rounded-full border-2 aria-pressed:border-violet-600"
              style={{ background: entry.color }}
              onClick={() => setColor(entry.color)}
            />
          ))}
          {BOARD_WIDTHS.map((entry) => (
            <Button
              key={entry.width}
              size="sm"
              variant={width === entry.width ? "default" : "outline"}
              aria-pressed={width === entry.width}
              onClick={() => setWidth(entry.width)}
            >
              {t(`arcade.widths.${entry.name}`)}
            </Button>
          ))}
          <Button size="sm" variant="outline" onClick={clear}>
            {t("arcade.clear")}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
