import { foregroundGate } from "./foreground";

/**
 * Runs `work` once the next frame is drawn and the page is idle: for code
 * fetched ahead of need, so that it never delays what is on screen. Web
 * views without idle callbacks (WebKitGTK) run it in a task after the frame.
 * While the foreground gate is held (a call being set up) it waits for that
 * too. The returned function cancels it.
 */
export function afterFrameIdle(work: () => void): () => void {
  let cancelLater = () => {};
  const run = () => {
    cancelLater = foregroundGate.whenReleased(work);
  };
  const frame = requestAnimationFrame(() => {
    if (typeof window.requestIdleCallback === "function") {
      const idle = window.requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
      cancelLater = () => window.cancelIdleCallback(idle);
    } else {
      const timer = setTimeout(run, 0);
      cancelLater = () => clearTimeout(timer);
    }
  });
  return () => {
    cancelAnimationFrame(frame);
    cancelLater();
  };
}

/** Runs `work` in a task of its own once the next frame is drawn, busy page or not; the returned function cancels it. */
export function afterFrame(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(work, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

// A page that never idles still gets its later code within this time.
const IDLE_TIMEOUT_MS = 2000;
