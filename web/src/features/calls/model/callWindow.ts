// The call cameras window: a pop-up the desktop shell serves as its window
// labelled "call-cameras", which carries the call strip above other
// applications. The page opens it by name, builds a host element in it that
// wears the main document's styles, and sizes, centres, drags and closes it
// by label.
import { isDesktopApp } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";

export const CALL_WINDOW_NAME = "plinthwick-call-cameras";
export const CALL_WINDOW_LABEL = "call-cameras";
export const CALL_WINDOW_HOST_ID = "plinthwick-call-cameras";
const CALL_WINDOW_MARK = "data-plinthwick-call-window";

export const TILE = 160;
export const SMALLEST_TILE = 96;
export const TOOLBAR = 56;
export const PADDING = 8;
export const ACTIVITY_ROW = 32;
export const QUALITY_BAR = 48;
export const PREOPENED = { width: 360, height: 232 } as const;
export const EXPANDED = { width: 960, height: 560 } as const;
export const PRESENTATION = { width: 640, height: 400 } as const;

export interface Size {
  width: number;
  height: number;
}

/** The window that fits a row of default tiles for `people` and the toolbar. */
export function compactWindowSize(people: number): Size {
  const count = Math.max(1, people);
  return {
    width: 2 * PADDING + count * TILE + PADDING * (count - 1),
    height: 2 * PADDING + TILE + TOOLBAR,
  };
}

/** The largest square tile that lays `people` tiles out in a window of this size. */
export function tileSizeFor(width: number, height: number, people: number): number {
  if (width <= 0 || height <= 0 || people <= 0) return TILE;
  const across = width - 2 * PADDING;
  const down = height - TOOLBAR - 2 * PADDING;
  let best = 0;
  for (let columns = 1; columns <= people; columns += 1) {
    const rows = Math.ceil(people / columns);
    const side = Math.min((across - PADDING * (columns - 1)) / columns, (down - PADDING * (rows - 1)) / rows);
    best = Math.max(best, side);
  }
  return Math.max(SMALLEST_TILE, Math.floor(best));
}

let generation = 0;
let preopened: Window | null = null;
// The window opened last: ahead of a call, or hosting one.
let latest: Window | null = null;

function shell(operation: string, args: Record<string, unknown>): Promise<unknown> {
  return shellGlobal()?.shell(operation, { label: CALL_WINDOW_LABEL, ...args }) ?? Promise.resolve();
}

/** Opens the window now (a fresh generation); null outside the desktop application or when refused. */
export function openCallWindow(size: Size): Window | null {
  if (!isDesktopApp()) return null;
  generation += 1;
  const address = new URL("/call-window.html", window.location.href).toString();
  latest = window.open(address, CALL_WINDOW_NAME, `popup,width=${size.width},height=${size.height}`);
  return latest;
}

/**
 * Opens the window within the user's gesture, for the strip to take when it
 * needs one. A window still open (ahead, or hosting the strip of a call that
 * grows into a group) is kept: opening it again by name would reload it and
 * wipe the strip out of it.
 */
export function preopenCallWindow(size: Size = PREOPENED): void {
  if (latest && !latest.closed) return;
  preopened = openCallWindow(size);
}

/** The window opened ahead, if still open; taken once. */
export function takePreopenedWindow(): Window | null {
  const taken = preopened && !preopened.closed ? preopened : null;
  preopened = null;
  return taken;
}

/**
 * Gives a hosting window back: a strip that takes over within this turn (one
 * unmounted and another mounted in the same render) keeps it as it is, and
 * it closes otherwise. Opening it again by name would reload it instead.
 */
export function releaseCallWindow(win: Window): void {
  if (win.closed) return;
  preopened = win;
  queueMicrotask(() => {
    if (preopened === win) closeCallWindow();
  });
}

/** Closes the window: the page's handle and the shell's window, unless a newer one was opened since. */
export function closeCallWindow(win: Window | null = takePreopenedWindow()): void {
  const opened = generation;
  win?.close();
  if (opened === generation) void shell("window.close", {}).catch(() => undefined);
}

export function resizeCallWindow(size: Size, centre = false): void {
  void shell("window.setSize", { width: size.width, height: size.height })
    .then(() => (centre ? shell("window.center", {}) : undefined))
    .catch(() => undefined);
}

export function dragCallWindow(): void {
  void shell("window.startDragging", {}).catch(() => undefined);
}

/** Whether the window's document is ours and loaded far enough to host the strip. */
export function callWindowReady(win: Window): boolean {
  try {
    return (
      win.document.readyState !== "loading" &&
      win.document.body !== null &&
      (win.document.documentElement.hasAttribute(CALL_WINDOW_MARK) || !isDesktopApp())
    );
  } catch {
    return false;
  }
}

/** The host element in the window, with the main document's classes and styles copied in. */
export function buildCallWindowHost(win: Window, main: Document = document): HTMLElement {
  const target = win.document;
  const existing = target.getElementById(CALL_WINDOW_HOST_ID);
  if (existing) return existing;
  target.title = "Plinthwick";
  target.documentElement.className = main.documentElement.className;
  const base = target.createElement("style");
  base.textContent =
    "html, body, #" +
    CALL_WINDOW_HOST_ID +
    " { height: 100%; margin: 0; background: transparent !important; overflow: hidden; }";
  target.head.appendChild(base);
  for (const sheet of main.querySelectorAll('link[rel="stylesheet"], style')) {
    target.head.appendChild(target.importNode(sheet, true));
  }
  try {
    target.adoptedStyleSheets = [...main.adoptedStyleSheets];
  } catch {
    // sheets of another document cannot always be adopted; the copies above carry the styles
  }
  const host = target.createElement("div");
  host.id = CALL_WINDOW_HOST_ID;
  target.body.appendChild(host);
  return host;
}
