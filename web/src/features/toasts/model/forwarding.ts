import type { ToastT } from "sonner";
import { plainText } from "./plainText";

export type ForwardedToast = {
  id: string;
  title: string;
  description: string;
  type: string;
  duration?: number;
  testId?: string;
  action?: string;
  cancel?: string;
};

// "hello": the main window asks a persona window that was there before it to say whether it is ready.
export type ToastForwardMessage =
  { kind: "show"; toast: ForwardedToast } | { kind: "dismiss"; id: string } | { kind: "hello" };
export type ToastReplyKind = "ready" | "gone" | "action" | "cancel" | "dismiss" | "autoClose";
// "ready": the persona window listens and shows what it is sent; "gone": it no longer does.
export type ToastReplyMessage =
  { kind: "ready" } | { kind: "gone" } | { kind: Exclude<ToastReplyKind, "ready" | "gone">; id: string };

function buttonLabel(button: ToastT["action"]): string | undefined {
  if (!button) return undefined;
  if (typeof button === "object" && "label" in button) return plainText(button.label);
  return undefined;
}

/** The plain record another window can show for a toast of this window. */
export function forwardedToast(toast: ToastT): ForwardedToast {
  const record: ForwardedToast = {
    id: String(toast.id),
    title: plainText(toast.title),
    description: plainText(toast.description),
    type: toast.type ?? "default",
  };
  if (typeof toast.duration === "number" && Number.isFinite(toast.duration)) record.duration = toast.duration;
  if (toast.testId) record.testId = toast.testId;
  const action = buttonLabel(toast.action);
  if (action) record.action = action;
  const cancel = buttonLabel(toast.cancel);
  if (cancel) record.cancel = cancel;
  return record;
}

export function isToastReply(value: unknown): value is ToastReplyMessage {
  if (!value || typeof value !== "object") return false;
  const { kind, id } = value as { kind?: unknown; id?: unknown };
  if (kind === "ready" || kind === "gone") return true;
  return (
    (kind === "action" || kind === "cancel" || kind === "dismiss" || kind === "autoClose") && typeof id === "string"
  );
}

export function isToastForward(value: unknown): value is ToastForwardMessage {
  if (!value || typeof value !== "object") return false;
  const message = value as { kind?: unknown; id?: unknown; toast?: { id?: unknown } };
  if (message.kind === "hello") return true;
  if (message.kind === "dismiss") return typeof message.id === "string";
  return message.kind === "show" && typeof message.toast?.id === "string";
}
