export const TOAST_POSITION = "bottom-right" as const;
export const TOAST_DURATION_MS = 10_000;
export const TOAST_GAP_PX = 12;
export const TOAST_EDGE_OFFSET_PX = 16;
export const TOAST_ANCHORED_BOTTOM_PX = 80;

/** The persona's step-by-step guide ("tobbin-guide:" account:request:step): it stays until acted on and survives newer toasts. */
export const GUIDE_TOAST_PREFIX = "tobbin-guide:";
export const TOBBIN_TOAST_ID = "tobbin-toast";
export const UNDO_TOAST_ID = "undo-toast";

export const PERSONA_WINDOW_LABEL = "desktop-avatar";
export const MAIN_WINDOW_LABEL = "main";
export const TOAST_FORWARD_EVENT = "desktop-tobbin-toast";
export const TOAST_REPLY_EVENT = "desktop-tobbin-toast-reply";
/** Forwarded toasts carry this prefix in the persona window. */
export const FORWARDED_ID_PREFIX = "main:";

/** A guide step's bubble, in its own window or forwarded to the persona window. */
export function isGuideToastId(id: string | number): boolean {
  const text = String(id);
  return text.startsWith(GUIDE_TOAST_PREFIX) || text.startsWith(FORWARDED_ID_PREFIX + GUIDE_TOAST_PREFIX);
}
