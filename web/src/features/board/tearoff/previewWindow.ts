// The small window that follows the pointer while a board is dragged, so
// the drag stays visible outside the application's windows too.
import { asError, listenDesktop } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import { BOARD_PREVIEW_READY_EVENT, PREVIEW_SIZE } from "@/features/board-drag-preview";
import type { BoardRecord } from "./boardWindowsState";
import { previewWindowPosition, type Point } from "./dropGeometry";

export const BOARD_DRAG_PREVIEW_PATH = "/board-drag-preview";
const READY_TIMEOUT_MS = 4_000;
export const PREVIEW_UNAVAILABLE = "Anteprima non disponibile";

export interface PreviewWindow {
  move(point: Point): void;
  close(): void;
}

async function shell(operation: string, args: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireShell().shell(operation, args);
  } catch (failure) {
    throw asError(failure);
  }
}

/** Resolves once the preview page says it is drawn, rejects after 4 s. */
function waitForReady(label: string): { ready: Promise<void>; stop(): void } {
  let stop = () => {};
  const ready = new Promise<void>((resolve, reject) => {
    const timer = window.setTimeout(() => reject(new Error(PREVIEW_UNAVAILABLE)), READY_TIMEOUT_MS);
    const unlisten = listenDesktop<{ label?: string }>(BOARD_PREVIEW_READY_EVENT, (event) => {
      if (event.payload?.label === label) resolve();
    });
    stop = () => {
      window.clearTimeout(timer);
      void unlisten.then((off) => off()).catch(() => undefined);
    };
  });
  return { ready, stop: () => stop() };
}

/** Opens the preview window of the board, hidden until its first move; rejects when it cannot be shown. */
export async function openBoardDragPreviewWindow(board: BoardRecord): Promise<PreviewWindow> {
  const label = `board-preview-${crypto.randomUUID()}`;
  const dark = document.documentElement.classList.contains("dark") ? "1" : "0";
  const waiting = waitForReady(label);
  let made = false;
  try {
    await shell("webview.create", {
      label,
      url: `${BOARD_DRAG_PREVIEW_PATH}?title=${encodeURIComponent(board.title)}&dark=${dark}`,
      ...PREVIEW_SIZE,
      decorations: false,
      transparent: true,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
      visible: false,
      resizable: false,
    });
    made = true;
    await shell("window.setShadow", { label, value: false });
    // The pointer's events go to whatever lies beneath the preview.
    await shell("window.setIgnoreCursorEvents", { label, value: true });
    await waiting.ready;
  } catch (failure) {
    if (made) await shell("window.close", { label }).catch(() => undefined);
    throw failure;
  } finally {
    waiting.stop();
  }
  return previewHandle(label);
}

function previewHandle(label: string): PreviewWindow {
  let closed = false;
  let shown = false;
  return {
    move(point) {
      if (closed) return;
      void shell("window.setPosition", { label, ...previewWindowPosition(point) }).catch(() => undefined);
      if (!shown) {
        shown = true;
        void shell("window.show", { label }).catch(() => undefined);
      }
    },
    close() {
      if (closed) return;
      closed = true;
      void shell("window.hide", { label })
        .catch(() => undefined)
        .then(() => shell("window.close", { label }))
        .catch(() => undefined);
    },
  };
}
