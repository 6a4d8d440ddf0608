// A square crop of a photo, framed in a square view: the photo always covers
// the view, zoom 1 fits its shorter side, and the offset is where its top
// left corner sits in the view (so it is never positive).

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface CropFrame {
  zoom: number;
  offset: Point;
}

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 4;
/** The longest side an avatar is stored with; smaller crops keep their own size. */
export const AVATAR_OUTPUT_SIZE = 512;

export function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Number.isFinite(zoom) ? zoom : MIN_ZOOM));
}

/** View pixels per photo pixel. */
export function viewScale(image: Size, view: number, zoom: number): number {
  return (view / Math.min(image.width, image.height)) * clampZoom(zoom);
}

const clampAxis = (value: number, shown: number, view: number) => Math.min(0, Math.max(view - shown, value));

/** The offset moved as little as needed for the photo to cover the view again. */
export function clampOffset(image: Size, view: number, zoom: number, offset: Point): Point {
  const scale = viewScale(image, view, zoom);
  return {
    x: clampAxis(offset.x, image.width * scale, view),
    y: clampAxis(offset.y, image.height * scale, view),
  };
}

/** The photo centred in the view at this zoom. */
export function centredFrame(image: Size, view: number, zoom = MIN_ZOOM): CropFrame {
  const scale = viewScale(image, view, zoom);
  return {
    zoom: clampZoom(zoom),
    offset: { x: (view - image.width * scale) / 2, y: (view - image.height * scale) / 2 },
  };
}

/** A new zoom that keeps the photo point under the view's centre where it was. */
export function zoomFrame(image: Size, view: number, frame: CropFrame, zoom: number): CropFrame {
  const next = clampZoom(zoom);
  const ratio = viewScale(image, view, next) / viewScale(image, view, frame.zoom);
  const centre = view / 2;
  const offset = {
    x: centre - (centre - frame.offset.x) * ratio,
    y: centre - (centre - frame.offset.y) * ratio,
  };
  return { zoom: next, offset: clampOffset(image, view, next, offset) };
}

/** The photo's square under the view, in photo pixels, and the size it is stored at. */
export function cropRectangle(image: Size, view: number, frame: CropFrame) {
  const scale = viewScale(image, view, frame.zoom);
  const offset = clampOffset(image, view, frame.zoom, frame.offset);
  const side = Math.min(view / scale, image.width, image.height);
  const x = Math.min(image.width - side, Math.max(0, -offset.x / scale));
  const y = Math.min(image.height - side, Math.max(0, -offset.y / scale));
  return { x, y, side, output: Math.max(1, Math.round(Math.min(AVATAR_OUTPUT_SIZE, side))) };
}
