export const TOAST_POSITION = "bottom-right" as const;
export const TOAST_DURATION_MS = 10_000;
export const TOAST_GAP_PX = 12;
export const TOAST_EDGE_OFFSET_PX = 16;
export const TOAST_ANCHORED_BOTTOM_PX = 80;

/** The persona's step-by-step guide: it stays until acted on and survives newer toasts. */
export const GUIDE_TOAST_ID = "tobbin-guide-toast";
export const TOBBIN_TOAST_ID = "tobbin-toast";
export const UNDO_TOAST_ID = "undo-toast";

export const PERSONA_WINDOW_LABEL = "desktop-avatar";
export const MAIN_WINDOW_LABEL = "main";
export const TOAST_FORWARD_EVENT = "desktop-tobbin-toast";
export const TOAST_REPLY_EVENT = "desktop-tobbin-toast-reply";
/** Forwarded toasts carry this prefix in the persona window. */
export const FORWARDED_ID_PREFIX = "main:";
