// Requests to open the persona's chat: window events any view may raise.

/** What the chat opens on; every part may be left out. */
export interface ChatScope {
  view?: "updates" | "chat" | "tasks";
  projectId?: string;
  messageId?: string;
  taskId?: string;
  question?: string;
}

/** Opens the chat where the persona lives (in the desktop application, its own window). */
export const ASK_OFFICE_EVENT = "plinthwick:ask-office";
/** Opens the chat in the window that raised it. */
export const ASK_OFFICE_WINDOW_EVENT = "plinthwick:ask-office-window";

/** Asks for the persona's chat on a scope, in this window ("current") or where the persona lives ("window"). */
export function dispatchAskOffice(scope: ChatScope, target: "current" | "window" = "window"): void {
  const name = target === "current" ? ASK_OFFICE_WINDOW_EVENT : ASK_OFFICE_EVENT;
  window.dispatchEvent(new CustomEvent<ChatScope>(name, { detail: scope }));
}

/** Cmd or Ctrl + Shift + O: the chat in this window. */
export function isAskOfficeShortcut(event: Pick<KeyboardEvent, "key" | "shiftKey" | "ctrlKey" | "metaKey" | "altKey">) {
  return event.shiftKey && (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "o";
}
