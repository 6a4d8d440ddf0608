import { translate } from "@/platform/i18n/translator";
import { PROTOTYPE_IMAGE_MAX_SIDE } from "./limits";

const SHRINKABLE_IMAGE = /data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/=]+/gi;
const QUALITY = 0.8;

/** The size an image is drawn at: never larger, the longer side at most 1 280 pixels, at least 1 pixel. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PROTOTYPE_IMAGE_MAX_SIDE / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * The canvas as WebP; an engine without a WebP encoder hands back PNG for
 * any type it cannot write, and then JPEG keeps the document small.
 */
export function encodeCanvas(canvas: Pick<HTMLCanvasElement, "toDataURL">): string {
  const webp = canvas.toDataURL("image/webp", QUALITY);
  if (webp.startsWith("data:image/webp")) return webp;
  return canvas.toDataURL("image/jpeg", QUALITY);
}

function unableToPrepare(): Error {
  return new Error(translate("creativeTable.text.unableToPrepareTheImageForAgents"));
}

function decode(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(unableToPrepare());
    image.src = url;
  });
}

async function reencoded(url: string): Promise<string> {
  const image = await decode(url);
  const size = scaledSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw unableToPrepare();
  context.drawImage(image, 0, 0, size.width, size.height);
  return encodeCanvas(canvas);
}

function throwIfAborted(signal?: AbortSignal): void {
  if (signal?.aborted) throw signal.reason ?? new DOMException("Aborted", "AbortError");
}

/** Every embedded image but GIFs (which may be animated) re-encoded small. */
export async function shrinkPrototypeImages(html: string, signal?: AbortSignal): Promise<string> {
  const urls = [...new Set(html.match(SHRINKABLE_IMAGE) ?? [])];
  const replacements = new Map<string, string>();
  for (const url of urls) {
    throwIfAborted(signal);
    replacements.set(url, await reencoded(url));
  }
  throwIfAborted(signal);
  return replacements.size ? html.replace(SHRINKABLE_IMAGE, (url) => replacements.get(url) ?? url) : html;
}
