import { translate } from "@/platform/i18n/translator";

const IMAGE_TOKEN = /prototype-image:(\d+)/g;
const ASSET_TOKEN = /prototype-asset:(\d+)/g;
const EMBEDDED_IMAGE = /data:image\/[a-z0-9.+-]+;base64,[A-Za-z0-9+/=]+/gi;

export type GeneratedImage = { mimeType: string; data: string };

function missingImage(): Error {
  return new Error(translate("creativeTable.prototype.missingImage"));
}

/** The prototype with each "prototype-image:N" replaced by generated image N. */
export function resolvePrototypeImages(html: string, images: readonly GeneratedImage[]): string {
  return html.replace(IMAGE_TOKEN, (_token, index: string) => {
    const image = images[Number(index)];
    if (!image) throw missingImage();
    return `data:${image.mimeType};base64,${image.data}`;
  });
}

/** The prototype with embedded images moved to the asset list (identical ones share an index). */
export function extractPrototypeAssets(html: string, assets: readonly string[]): { html: string; assets: string[] } {
  const list = [...assets];
  const replaced = html.replace(EMBEDDED_IMAGE, (url) => {
    let index = list.indexOf(url);
    if (index < 0) index = list.push(url) - 1;
    return `prototype-asset:${index}`;
  });
  return { html: replaced, assets: list };
}

export function restorePrototypeAssets(html: string, assets: readonly string[]): string {
  return html.replace(ASSET_TOKEN, (_token, index: string) => {
    const url = assets[Number(index)];
    if (url === undefined) throw missingImage();
    return url;
  });
}
