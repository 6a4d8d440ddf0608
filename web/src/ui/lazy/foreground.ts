import { createGate } from "./gate";

/**
 * Held while the window does something that must not wait for what can: a
 * call being set up. Work run through `afterFrameIdle` and the redrawing of
 * heavy views (the office's scene) wait until it is let go, and it goes
 * anyway after `FOREGROUND_LIMIT_MS`.
 */
export const FOREGROUND_LIMIT_MS = 10_000;

export const foregroundGate = createGate(FOREGROUND_LIMIT_MS);
