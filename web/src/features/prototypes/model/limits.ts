/** What every stored or shown prototype is held to. */
export const PROTOTYPE_BUCKET = "brainstorming-prototypes";
export const PROTOTYPE_MAX_BYTES = 5 * 1024 * 1024;
export const PROTOTYPE_IMAGE_MAX_SIDE = 1280;
export const PROTOTYPE_CHECK_TIMEOUT_MS = 5000;
export const PROTOTYPE_CHECK_FRAME = { width: 1280, height: 800 } as const;

// No network, no frames, no plugins, no navigation: a prototype is one
// document with its own inline scripts, styles and embedded media.
export const PROTOTYPE_CSP =
  "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; font-src data:; media-src data:; connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// Scripts run, but in an opaque origin: no cookies, storage, parent DOM or
// same-origin requests, so a prototype can never reach the page's API.
export const PROTOTYPE_SANDBOX = "allow-scripts";

// Device features a prototype may never ask for.
export const PROTOTYPE_PERMISSIONS =
  "camera 'none'; microphone 'none'; geolocation 'none'; clipboard-read 'none'; clipboard-write 'none'";

// A card's thumbnail: the page drawn without scrolling or scroll bars.
export const PROTOTYPE_PREVIEW_STYLE =
  "*{overflow:hidden!important;scrollbar-width:none!important}*::-webkit-scrollbar{display:none!important}";

export function utf8Size(text: string): number {
  return new TextEncoder().encode(text).length;
}
