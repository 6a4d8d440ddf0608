import type { PageControls } from "@/features/board";

/** Views re-report on every render; only a change of some field is a new state for the frame. */
export function samePageControls(a: PageControls | null, b: PageControls | null): boolean {
  if (a === null || b === null) return a === b;
  const keys = Object.keys(a) as (keyof PageControls)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

export type PageShortcut = "undo" | "redo";

interface ShortcutEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  return target.closest("input, textarea, select, [contenteditable='true']") !== null;
}

/** Cmd or Ctrl with Z undoes; with Shift, or with Y, it redoes; typing in a field keeps the field's own undo. */
export function pageShortcutOf(event: ShortcutEvent): PageShortcut | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || isTextTarget(event.target)) return null;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}
