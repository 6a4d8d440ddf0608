// The screen of a presentation zone: while the presentation waits, the stage
// its presenter prepared (an image and a message, or the waiting label); once
// it runs, an empty screen, since the calls view shows the live picture.
import * as THREE from "three";

/** What the floor knows of a zone's stage: the image is the stage image already decoded. */
export type StageScreen = {
  started: boolean;
  message: string;
  image: CanvasImageSource | null;
  imageKey: string | null;
};
/** The width of a text in system-ui type of the given size, in pixels. */
export type MeasureText = (text: string, size: number) => number;

const WIDTH = 1280;
const HEIGHT = 720;
const MARGIN = 24;
const IMAGE_SHARE_WITH_TEXT = 0.7;
const LARGEST_TYPE = 84;
const LARGEST_TYPE_WITH_IMAGE = 46;
const SMALLEST_TYPE = 18;
const LINE_HEIGHT = 1.2;
const ELLIPSIS = "…";

// Words over the width, breaking a word that is wider than the width by itself.
function wrap(text: string, size: number, width: number, measure: MeasureText): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split("\n")) {
    let line = "";
    for (const word of paragraph.split(/\s+/).filter(Boolean)) {
      const joined = line ? `${line} ${word}` : word;
      if (measure(joined, size) <= width) {
        line = joined;
        continue;
      }
      if (line) lines.push(line);
      line = "";
      for (const char of word) {
        if (line && measure(line + char, size) > width) {
          lines.push(line);
          line = "";
        }
        line += char;
      }
    }
    lines.push(line);
  }
  return lines;
}

/**
 * The message's type size and lines in a box: the largest size from `start`
 * down to 18, by steps of 2, at which every line fits; at 18 the lines that
 * fit, the last of them ending in an ellipsis.
 */
export function fitStageText(
  text: string,
  start: number,
  box: { width: number; height: number },
  measure: MeasureText,
): { size: number; lines: string[] } {
  for (let size = start; size >= SMALLEST_TYPE; size -= 2) {
    const lines = wrap(text.trim(), size, box.width, measure);
    if (lines.length * size * LINE_HEIGHT <= box.height) return { size, lines };
  }
  const lines = wrap(text.trim(), SMALLEST_TYPE, box.width, measure);
  const fitting = Math.max(1, Math.floor(box.height / (SMALLEST_TYPE * LINE_HEIGHT)));
  const kept = lines.slice(0, fitting);
  let last = kept[kept.length - 1];
  while (last && measure(last + ELLIPSIS, SMALLEST_TYPE) > box.width) last = last.slice(0, -1);
  kept[kept.length - 1] = `${last ?? ""}${ELLIPSIS}`;
  return { size: SMALLEST_TYPE, lines: kept };
}

/** Where the stage image and the text go: the image fitted in its share, the text below it (or alone). */
export function stageLayout(
  image: { width: number; height: number } | null,
  hasText: boolean,
): { image: { x: number; y: number; width: number; height: number } | null; text: { top: number; height: number } } {
  const inner = { width: WIDTH - 2 * MARGIN, height: HEIGHT - 2 * MARGIN };
  if (!image || image.width <= 0 || image.height <= 0)
    return { image: null, text: { top: MARGIN, height: inner.height } };
  const share = hasText ? HEIGHT * IMAGE_SHARE_WITH_TEXT - MARGIN : inner.height;
  const scale = Math.min(inner.width / image.width, share / image.height);
  const [width, height] = [image.width * scale, image.height * scale];
  const fitted = { x: (WIDTH - width) / 2, y: MARGIN, width, height };
  const top = MARGIN + share + MARGIN / 2;
  return { image: fitted, text: { top, height: HEIGHT - MARGIN - top } };
}

function imageSize(image: CanvasImageSource): { width: number; height: number } {
  const sized = image as { width?: number | SVGAnimatedLength; height?: number | SVGAnimatedLength };
  return {
    width: typeof sized.width === "number" ? sized.width : 0,
    height: typeof sized.height === "number" ? sized.height : 0,
  };
}

function paint(context: CanvasRenderingContext2D, stage: StageScreen | null, waiting: string): void {
  context.fillStyle = "#10252e";
  context.fillRect(0, 0, WIDTH, HEIGHT);
  if (stage?.started) return;
  const image = stage?.image ?? null;
  const message = stage?.message.trim() ?? "";
  const text = message || (image ? "" : waiting);
  const layout = stageLayout(image ? imageSize(image) : null, !!text);
  if (image && layout.image)
    context.drawImage(image, layout.image.x, layout.image.y, layout.image.width, layout.image.height);
  if (!text) return;
  const measure: MeasureText = (line, size) => {
    context.font = `${size}px system-ui`;
    return context.measureText(line).width;
  };
  const fitted = fitStageText(
    text,
    image ? LARGEST_TYPE_WITH_IMAGE : LARGEST_TYPE,
    { width: WIDTH - 2 * MARGIN, height: layout.text.height },
    measure,
  );
  context.font = `${fitted.size}px system-ui`;
  context.fillStyle = "#eff5ed";
  context.textAlign = "center";
  context.textBaseline = "middle";
  const lineHeight = fitted.size * LINE_HEIGHT;
  const first = layout.text.top + (layout.text.height - fitted.lines.length * lineHeight) / 2 + lineHeight / 2;
  fitted.lines.forEach((line, index) => context.fillText(line, WIDTH / 2, first + index * lineHeight));
}

export type PresentationScreen = {
  mesh: THREE.Mesh;
  /** Paints the zone's stage unless it already shows it; whether it painted. */
  show(stage: StageScreen | null, waiting: string): boolean;
};

/**
 * The zone's screen face (124 × 68 in plan units), blank until told what to
 * show. `resolution` scales the 1280 × 720 picture (software renderers get half).
 */
export function buildPresentationScreen(resolution = 1): PresentationScreen {
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(WIDTH * resolution);
  canvas.height = Math.round(HEIGHT * resolution);
  const context = canvas.getContext("2d");
  context?.scale(resolution, resolution);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  const mesh = new THREE.Mesh(new THREE.PlaneGeometry(124, 68), new THREE.MeshBasicMaterial({ map: texture }));
  let shown: string | null = null;
  return {
    mesh,
    show(stage, waiting) {
      const key = JSON.stringify([stage?.started ?? false, stage?.message ?? "", stage?.imageKey ?? null, waiting]);
      if (!context || key === shown) return false;
      shown = key;
      paint(context, stage, waiting);
      texture.needsUpdate = true;
      return true;
    },
  };
}
