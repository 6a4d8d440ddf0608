import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { croppedPhotoType, extensionOfPhotoType } from "../model/avatarFile";
import {
  centredFrame,
  clampOffset,
  cropRectangle,
  MAX_ZOOM,
  MIN_ZOOM,
  zoomFrame,
  type CropFrame,
  type Point,
  type Size,
} from "../model/crop";

const VIEW = 256;

function usePhoto(file: File) {
  const [photo, setPhoto] = useState<{ url: string; image: HTMLImageElement; size: Size } | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => setPhoto({ url, image, size: { width: image.naturalWidth, height: image.naturalHeight } });
    image.onerror = () => setFailed(true);
    image.src = url;
    return () => URL.revokeObjectURL(url);
  }, [file]);
  return { photo, failed };
}

function croppedFile(image: HTMLImageElement, size: Size, frame: CropFrame, type: string): Promise<File> {
  const rectangle = cropRectangle(size, VIEW, frame);
  const canvas = document.createElement("canvas");
  canvas.width = rectangle.output;
  canvas.height = rectangle.output;
  const context = canvas.getContext("2d");
  if (!context) return Promise.reject(new Error("canvas"));
  context.drawImage(
    image,
    rectangle.x,
    rectangle.y,
    rectangle.side,
    rectangle.side,
    0,
    0,
    rectangle.output,
    rectangle.output,
  );
  const outputType = croppedPhotoType(type);
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) =>
        blob
          ? resolve(new File([blob], `avatar.${extensionOfPhotoType(blob.type) ?? "png"}`, { type: blob.type }))
          : reject(new Error("canvas")),
      outputType,
      0.92,
    ),
  );
}

/** Frames a chosen photo in a square (drag to move, slider to zoom) and hands over the cropped image. */
export function AvatarCropDialog({
  file,
  onCancel,
  onCropped,
  onFailed,
}: {
  file: File;
  onCancel(): void;
  onCropped(file: File): void;
  onFailed(failure: unknown): void;
}) {
  const t = useTranslate();
  const { photo, failed } = usePhoto(file);
  const [frame, setFrame] = useState<CropFrame | null>(null);
  const drag = useRef<{ pointer: Point; offset: Point } | null>(null);

  useEffect(() => {
    if (photo) setFrame(centredFrame(photo.size, VIEW));
  }, [photo]);
  useEffect(() => {
    if (failed) onFailed(new Error(t("avatars.photoInvalid")));
  }, [failed, onFailed, t]);

  const move = (event: PointerEvent) => {
    if (!drag.current || !photo || !frame) return;
    const start = drag.current;
    const offset = {
      x: start.offset.x + event.clientX - start.pointer.x,
      y: start.offset.y + event.clientY - start.pointer.y,
    };
    setFrame({ ...frame, offset: clampOffset(photo.size, VIEW, frame.zoom, offset) });
  };

  const confirm = () => {
    if (!photo || !frame) return;
    croppedFile(photo.image, photo.size, frame, file.type).then(onCropped, onFailed);
  };

  const scale = photo && frame ? (VIEW / Math.min(photo.size.width, photo.size.height)) * frame.zoom : 0;
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onCancel())}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>{t("avatars.cropTitle")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="flex flex-col items-center gap-3">
          <div
            data-testid="avatar-crop-view"
            className="relative cursor-move touch-none overflow-hidden rounded-full bg-muted"
            style={{ width: VIEW, height: VIEW }}
            onPointerDown={(event) => {
              if (!frame) return;
              event.currentTarget.setPointerCapture(event.pointerId);
              drag.current = { pointer: { x: event.clientX, y: event.clientY }, offset: frame.offset };
            }}
            onPointerMove={move}
            onPointerUp={() => (drag.current = null)}
          >
            {photo && frame ? (
              <img
                src={photo.url}
                alt=""
                draggable={false}
                className="pointer-events-none absolute max-w-none select-none"
                style={{
                  left: frame.offset.x,
                  top: frame.offset.y,
                  width: photo.size.width * scale,
                  height: photo.size.height * scale,
                }}
              />
            ) : null}
          </div>
          <label className="flex w-full items-center gap-2 text-sm">
            {t("avatars.cropZoom")}
            <input
              type="range"
              className="flex-1"
              min={MIN_ZOOM}
              max={MAX_ZOOM}
              step={0.01}
              value={frame?.zoom ?? MIN_ZOOM}
              disabled={!frame}
              onChange={(event) =>
                photo && frame && setFrame(zoomFrame(photo.size, VIEW, frame, Number(event.target.value)))
              }
            />
          </label>
        </DialogBody>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            {t("common.cancel")}
          </Button>
          <Button onClick={confirm} disabled={!frame}>
            {t("avatars.cropConfirm")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
