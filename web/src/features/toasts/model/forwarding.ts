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

export type ToastForwardMessage = { kind: "show"; toast: ForwardedToast } | { kind: "dismiss"; id: string };
export type ToastReplyKind = "ready" | "action" | "cancel" | "dismiss" | "autoClose";
export type ToastReplyMessage = { kind: "ready" } | { kind: Exclude<ToastReplyKind, "ready">; id: string };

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
  if (kind === "ready") return true;
  return (
    (kind === "action" || kind === "cancel" || kind === "dismiss" || kind === "autoClose") && typeof id === "string"
  );
}

export function isToastForward(value: unknown): value is ToastForwardMessage {
  if (!value || typeof value !== "object") return false;
  const message = value as { kind?: unknown; id?: unknown; toast?: { id?: unknown } };
  if (message.kind === "dismiss") return typeof message.id === "string";
  return message.kind === "show" && typeof message.toast?.id === "string";
}
