import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { Eraser, Highlighter, Pen, Trash, Undo2 } from "lucide-react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  CREATIVE_COLORS,
  STROKE_WIDTHS,
  cancelGesture,
  clear,
  endGesture,
  extendGesture,
  hasDraft,
  newDrawing,
  shared,
  startGesture,
  undo,
  withSnapshot,
  type DrawingTool,
  type Point,
} from "../model/annotations";
import type { TableMaterial } from "../model/sessionSnapshot";
import type { CreativeTableStore } from "../model/useCreativeTableSession";

const VIEW_WIDTH = 1000;
type Ask = "close" | "load" | null;

/** Drawing on an image of the table, shared with the others under the material's revision. */
export function AnnotationEditor({
  material,
  imageUrl,
  store,
  editable,
  onReloadImages,
  onClose,
}: {
  material: TableMaterial;
  imageUrl: string | null;
  store: CreativeTableStore;
  editable: boolean;
  onReloadImages: () => void;
  onClose: () => void;
}) {
  const { t } = useLocale();
  const [drawing, setDrawing] = useState(() => newDrawing(material.annotations ?? [], material.revision));
  const [behind, setBehind] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [tool, setTool] = useState<DrawingTool>("pen");
  const [color, setColor] = useState<string>(CREATIVE_COLORS.coral);
  const [width, setWidth] = useState<number>(STROKE_WIDTHS.medium);
  const [aspect, setAspect] = useState(1);
  const [fit, setFit] = useState(true);
  const [broken, setBroken] = useState(false);
  const [ask, setAsk] = useState<Ask>(null);
  const surface = useRef<SVGSVGElement>(null);

  useEffect(() => {
    setDrawing((current) => {
      const next = withSnapshot(current, material.annotations ?? [], material.revision, saving);
      setBehind((was) => was || next.behind);
      return next.drawing;
    });
  }, [material.annotations, material.revision, saving]);

  const pointOf = (event: ReactPointerEvent): Point => {
    const box = surface.current!.getBoundingClientRect();
    const clamp = (value: number) => Math.min(1, Math.max(0, value));
    return { x: clamp((event.clientX - box.left) / box.width), y: clamp((event.clientY - box.top) / box.height) };
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await store.saveAnnotations(material.id, drawing.strokes, drawing.baseRevision);
      setDrawing(shared);
    } catch {
      setError(t("creativeTable.canvas.shareFailed"));
    } finally {
      setSaving(false);
    }
  };
  const loadShared = () => {
    setDrawing(newDrawing(material.annotations ?? [], material.revision));
    setBehind(false);
    setAsk(null);
  };
  const close = () => (hasDraft(drawing) ? setAsk("close") : onClose());
  const viewHeight = VIEW_WIDTH / aspect;

  return (
    <div
      role="dialog"
      aria-label={t("creativeTable.canvas.annotate")}
      className="fixed inset-0 z-[2000] flex flex-col bg-background/95"
      data-testid="annotation-editor"
    >
      <div className="flex flex-wrap items-center gap-1 border-b p-2">
        {editable ? (
          <>
            {(
              [
                ["pen", Pen, "creativeTable.canvas.pen"],
                ["highlighter", Highlighter, "creativeTable.canvas.highlighter"],
                ["eraser", Eraser, "creativeTable.canvas.eraser"],
              ] as const
            ).map(([name, Icon, label]) => (
              <Button
                key={name}
                size="sm"
                variant={tool === name ? "secondary" : "ghost"}
                aria-label={t(label)}
                aria-pressed={tool === name}
                onClick={() => setTool(name)}
              >
                <Icon aria-hidden className="size-4" />
              </Button>
            ))}
            {Object.entries(CREATIVE_COLORS).map(([name, value]) => (
              <button
                key={name}
                type="button"
                aria-label={t(`creativeTable.canvas.colors.${name}`)}
                aria-pressed={color === value}
                className={`size-6 rounded-full border ${color === value ? "ring-2 ring-primary" : ""}`}
                style={{ background: value }}
                onClick={() => setColor(value)}
              />
            ))}
            <select
              aria-label={t("creativeTable.canvas.width")}
              className="rounded border bg-background px-1 text-sm"
              value={width}
              onChange={(event) => setWidth(Number(event.target.value))}
            >
              {Object.entries(STROKE_WIDTHS).map(([name, value]) => (
                <option key={name} value={value}>
                  {t(`creativeTable.canvas.widths.${name}`)}
                </option>
              ))}
            </select>
            <Button
              size="sm"
              variant="ghost"
              aria-label={t("creativeTable.canvas.undo")}
              disabled={!drawing.history.length}
              onClick={() => setDrawing(undo)}
            >
              <Undo2 aria-hidden className="size-4" />
            </Button>
            <Button
              size="sm"
              variant="ghost"
              aria-label={t("creativeTable.canvas.clear")}
              disabled={!drawing.strokes.length}
              onClick={() => setDrawing(clear)}
            >
              <Trash aria-hidden className="size-4" />
            </Button>
          </>
        ) : null}
        <Button size="sm" variant="ghost" onClick={() => setFit((value) => !value)}>
          {fit ? t("creativeTable.canvas.actualSize") : t("creativeTable.canvas.fit")}
        </Button>
        <span className="mr-auto" />
        {editable ? (
          <Button size="sm" disabled={saving || behind || !hasDraft(drawing)} onClick={() => void save()}>
            {t("creativeTable.canvas.share")}
          </Button>
        ) : null}
        <Button size="sm" variant="outline" onClick={close}>
          {t("creativeTable.canvas.backToTable")}
        </Button>
      </div>
      {error ? (
        <p role="alert" className="bg-destructive/10 px-3 py-1 text-sm text-destructive">
          {error}
        </p>
      ) : null}
      {behind ? (
        <div role="alert" className="flex items-center gap-2 bg-amber-100 px-3 py-1 text-sm dark:bg-amber-950">
          {t("creativeTable.canvas.colleagueShared")}
          <Button size="sm" variant="outline" onClick={() => setAsk("load")}>
            {t("creativeTable.canvas.loadShared")}
          </Button>
        </div>
      ) : null}
      {ask ? (
        <div role="alertdialog" className="flex items-center gap-2 bg-muted px-3 py-2 text-sm">
          {ask === "close" ? t("creativeTable.canvas.closeConfirm") : t("creativeTable.canvas.loadSharedConfirm")}
          <Button size="sm" variant="outline" onClick={() => setAsk(null)}>
            {t("creativeTable.canvas.keepDrawing")}
          </Button>
          <Button size="sm" variant="destructive" onClick={ask === "close" ? onClose : loadShared}>
            {ask === "close" ? t("creativeTable.canvas.discard") : t("creativeTable.canvas.loadShared")}
          </Button>
        </div>
      ) : null}
      <div
        className={`min-h-0 flex-1 p-4 ${fit ? "flex items-center justify-center overflow-hidden" : "overflow-auto"}`}
      >
        {!imageUrl || broken ? (
          <div role="alert" className="flex flex-col items-center gap-2 text-sm">
            {t("creativeTable.canvas.imageUnavailable")}
            <Button
              size="sm"
              variant="outline"
              onClick={() => {
                setBroken(false);
                onReloadImages();
              }}
            >
              {t("creativeTable.canvas.reloadImages")}
            </Button>
          </div>
        ) : (
          <div className="relative inline-block">
            <img
              src={imageUrl}
              alt={material.title}
              draggable={false}
              className={fit ? "max-h-[80vh] max-w-full" : ""}
              onLoad={(event) =>
                setAspect(event.currentTarget.naturalWidth / Math.max(1, event.currentTarget.naturalHeight))
              }
              onError={() => setBroken(true)}
            />
            <svg
              ref={surface}
              data-testid="annotation-surface"
              className="absolute inset-0 size-full touch-none"
              viewBox={`0 0 ${VIEW_WIDTH} ${viewHeight}`}
              preserveAspectRatio="none"
              onPointerDown={(event) => {
                if (!editable || event.button !== 0 || behind) return;
                event.currentTarget.setPointerCapture(event.pointerId);
                setDrawing((current) => startGesture(current, tool, pointOf(event), color, width, aspect));
              }}
              onPointerMove={(event) => {
                if (!drawing.gesture) return;
                const point = pointOf(event);
                setDrawing((current) => extendGesture(current, point, aspect));
              }}
              onPointerUp={() => setDrawing(endGesture)}
              onPointerCancel={() => setDrawing(cancelGesture)}
            >
              {drawing.strokes.map((stroke, index) => (
                <polyline
                  key={index}
                  data-testid="annotation-stroke"
                  fill="none"
                  stroke={stroke.color}
                  strokeWidth={stroke.width * VIEW_WIDTH}
                  strokeLinecap="round"
                  strokeLinejoin="round"
                  points={stroke.points.map((p) => `${p.x * VIEW_WIDTH},${p.y * viewHeight}`).join(" ")}
                />
              ))}
            </svg>
          </div>
        )}
      </div>
    </div>
  );
}
