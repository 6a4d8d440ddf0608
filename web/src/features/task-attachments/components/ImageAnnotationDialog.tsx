import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import type { TaskAttachment } from "@/features/tasks";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
} from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import {
  annotatedFileName,
  BRUSH_COLORS,
  BRUSH_WIDTHS,
  drawAnnotated,
  imagePoint,
  type AnnotationTool,
  type Mark,
  type Point,
} from "../model/annotation";

const LOAD_TIMEOUT_MS = 10_000;
const ZOOMS = [0.5, 0.75, 1, 1.5, 2] as const;
const TOOLS: ReadonlyArray<{ tool: AnnotationTool; label: string }> = [
  { tool: "stroke", label: "tasks.annotatePen" },
  { tool: "arrow", label: "tasks.annotateArrow" },
  { tool: "text", label: "tasks.annotateText" },
];

/** The image's bytes through its signed address, as an element of this page (so the canvas stays exportable). */
async function loadImage(url: string): Promise<HTMLImageElement> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), LOAD_TIMEOUT_MS);
  try {
    const answer = await fetch(url, { signal: abort.signal, mode: "cors", credentials: "omit" });
    if (!answer.ok) throw new Error(String(answer.status));
    const address = URL.createObjectURL(await answer.blob());
    const image = new Image();
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new Error("image"));
      image.src = address;
    });
    return image;
  } catch {
    throw new Error(translate("tasks.loadImageFailed"));
  } finally {
    clearTimeout(timer);
  }
}

function exportPng(canvas: HTMLCanvasElement, name: string): Promise<File> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (blob) resolve(new File([blob], name, { type: "image/png" }));
      else reject(new Error(translate("tasks.exportImageFailed")));
    }, "image/png");
  });
}

export interface ImageAnnotationDialogProps {
  attachment: TaskAttachment;
  signedUrl(attachment: TaskAttachment): Promise<string>;
  /** Absent for readers: they may look and draw but not save. */
  onSave?(file: File): Promise<unknown>;
  onClose(): void;
}

/** An image attachment opened to zoom and draw on; saving writes the drawn image in its place. */
export function ImageAnnotationDialog({ attachment, signedUrl, onSave, onClose }: ImageAnnotationDialogProps) {
  const t = useTranslate();
  const canvas = useRef<HTMLCanvasElement>(null);
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [marks, setMarks] = useState<Mark[]>([]);
  const [drawing, setDrawing] = useState<Mark | null>(null);
  const [tool, setTool] = useState<AnnotationTool>("stroke");
  const [color, setColor] = useState<string>(BRUSH_COLORS[0]);
  const [width, setWidth] = useState<number>(BRUSH_WIDTHS[1]);
  const [text, setText] = useState("");
  const [zoom, setZoom] = useState(1);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let current = true;
    signedUrl(attachment)
      .then(loadImage)
      .then(
        (loaded) => current && setImage(loaded),
        (error: unknown) => current && setFailure(error instanceof Error ? error.message : String(error)),
      );
    return () => {
      current = false;
    };
  }, [attachment, signedUrl]);

  useEffect(() => {
    const context = canvas.current?.getContext("2d");
    if (!image || !context) return;
    drawAnnotated(context, image, drawing ? [...marks, drawing] : marks);
  }, [image, marks, drawing]);

  const pointOf = (event: PointerEvent<HTMLCanvasElement>): Point => {
    const box = event.currentTarget.getBoundingClientRect();
    return imagePoint({ x: event.clientX, y: event.clientY }, box, event.currentTarget);
  };
  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    const at = pointOf(event);
    if (tool === "text") {
      if (text.trim()) setMarks((list) => [...list, { kind: "text", color, width, at, text: text.trim() }]);
      return;
    }
    event.currentTarget.setPointerCapture(event.pointerId);
    setDrawing(
      tool === "arrow"
        ? { kind: "arrow", color, width, from: at, to: at }
        : { kind: "stroke", color, width, points: [at] },
    );
  };
  const onPointerMove = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drawing) return;
    const at = pointOf(event);
    setDrawing(
      drawing.kind === "arrow"
        ? { ...drawing, to: at }
        : drawing.kind === "stroke"
          ? { ...drawing, points: [...drawing.points, at] }
          : drawing,
    );
  };
  const onPointerUp = () => {
    if (drawing) setMarks((list) => [...list, drawing]);
    setDrawing(null);
  };

  const save = async () => {
    if (!onSave || !image) return;
    setSaving(true);
    setFailure(null);
    try {
      const output = document.createElement("canvas");
      output.width = image.naturalWidth;
      output.height = image.naturalHeight;
      const context = output.getContext("2d");
      if (!context) throw new Error(translate("tasks.canvasContextFailed"));
      drawAnnotated(context, image, marks);
      await onSave(await exportPng(output, annotatedFileName(attachment.file_name)));
      onClose();
    } catch (error) {
      setFailure((error instanceof Error && error.message.trim()) || translate("tasks.saveImageFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-5xl">
        <DialogHeader>
          <DialogTitle>{t("tasks.editImage")}</DialogTitle>
          <DialogDescription>{t("tasks.editImageBody", { name: attachment.file_name })}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-2" role="toolbar" aria-label={t("tasks.editImage")}>
            {TOOLS.map((entry) => (
              <Button
                key={entry.tool}
                type="button"
                size="sm"
                variant={tool === entry.tool ? "secondary" : "ghost"}
                aria-pressed={tool === entry.tool}
                onClick={() => setTool(entry.tool)}
              >
                {t(entry.label)}
              </Button>
            ))}
            {tool === "text" ? (
              <Input
                className="h-8 w-48"
                aria-label={t("tasks.annotateTextValue")}
                value={text}
                maxLength={200}
                onChange={(event) => setText(event.target.value)}
              />
            ) : null}
            <span className="mx-1 h-5 border-l" />
            {BRUSH_COLORS.map((entry) => (
              <button
                key={entry}
                type="button"
                aria-label={t("tasks.annotateColor", { color: entry })}
                aria-pressed={color === entry}
                className={mergeClassNames(
                  "size-6 rounded-full border",
                  color === entry && "ring-2 ring-foreground ring-offset-1",
                )}
                style={{ backgroundColor: entry }}
                onClick={() => setColor(entry)}
              />
            ))}
            <span className="mx-1 h-5 border-l" />
            {BRUSH_WIDTHS.map((entry) => (
              <Button
                key={entry}
                type="button"
                size="sm"
                variant={width === entry ? "secondary" : "ghost"}
                aria-pressed={width === entry}
                aria-label={t("tasks.annotateWidth", { width: entry })}
                onClick={() => setWidth(entry)}
              >
                {entry}px
              </Button>
            ))}
            <span className="mx-1 h-5 border-l" />
            <select
              aria-label={t("tasks.annotateZoom")}
              className="h-8 rounded-md border bg-card px-1 text-sm"
              value={zoom}
              onChange={(event) => setZoom(Number(event.target.value))}
            >
              {ZOOMS.map((entry) => (
                <option key={entry} value={entry}>
                  {Math.round(entry * 100)}%
                </option>
              ))}
            </select>
          </div>
          <div className="max-h-[60vh] overflow-auto rounded-md border bg-muted/40">
            {image ? (
              <canvas
                ref={canvas}
                width={image.naturalWidth}
                height={image.naturalHeight}
                aria-label={attachment.file_name}
                data-testid="annotation-canvas"
                className="touch-none"
                style={{
                  width: `${image.naturalWidth * zoom}px`,
                  maxWidth: "none",
                  cursor: tool === "text" ? "text" : "crosshair",
                }}
                onPointerDown={onPointerDown}
                onPointerMove={onPointerMove}
                onPointerUp={onPointerUp}
                onPointerCancel={onPointerUp}
              />
            ) : failure ? null : (
              <p className="p-4 text-sm text-muted-foreground">{t("common.loading")}</p>
            )}
          </div>
          {failure ? (
            <p role="alert" className="text-sm text-destructive">
              {failure}
            </p>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button
            type="button"
            variant="ghost"
            disabled={marks.length === 0}
            onClick={() => setMarks((list) => list.slice(0, -1))}
          >
            {t("tasks.undoStroke")}
          </Button>
          <Button type="button" variant="ghost" disabled={marks.length === 0} onClick={() => setMarks([])}>
            {t("tasks.clearDrawing")}
          </Button>
          <span className="flex-1" />
          <Button type="button" variant="ghost" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          {onSave ? (
            <Button type="button" disabled={!image || saving} onClick={() => void save()}>
              {t("tasks.saveImage")}
            </Button>
          ) : null}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
