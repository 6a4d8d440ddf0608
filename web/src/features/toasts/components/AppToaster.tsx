import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { toast, Toaster, useSonner, type ToasterProps, type ToastT } from "sonner";
import { useTranslate } from "@/platform/i18n/locale";
import { emitToWindow, isDesktopApp } from "@/platform/shell/desktop";
import { useDesktopEvent } from "@/platform/shell/useDesktopEvent";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { useResolvedTheme } from "@/features/theme";
import { mergeClassNames } from "@/ui/mergeClassNames";
import {
  FORWARDED_ID_PREFIX,
  isGuideToastId,
  MAIN_WINDOW_LABEL,
  PERSONA_WINDOW_LABEL,
  TOAST_ANCHORED_BOTTOM_PX,
  TOAST_DURATION_MS,
  TOAST_EDGE_OFFSET_PX,
  TOAST_FORWARD_EVENT,
  TOAST_GAP_PX,
  TOAST_POSITION,
  TOAST_REPLY_EVENT,
} from "../model/constants";
import { desktopTobbinVisible } from "../model/personaVisibility";
import {
  forwardedToast,
  isToastForward,
  isToastReply,
  type ForwardedToast,
  type ToastReplyMessage,
} from "../model/forwarding";
import { useMascotAnchoring } from "../useMascotAnchoring";

export type AppToasterProps = ToasterProps & {
  /** The persona window's toaster, fed by the toasts the main window forwards. */
  desktopTobbin?: boolean;
};

function activeToasts(toasts: ToastT[]): ToastT[] {
  return toasts.filter((item) => !item.delete);
}

/** The newest toast stays; every older one but the guide toast goes. */
function useOneToastAtATime(toasts: ToastT[]): void {
  useEffect(() => {
    const [, ...older] = activeToasts(toasts);
    for (const item of older) if (!isGuideToastId(item.id)) toast.dismiss(item.id);
  }, [toasts]);
}

/** A click on a toast's body (not on its buttons) dismisses it once the click is handled. */
function useBodyClickDismiss(toasts: ToastT[], onDismissed?: (id: string | number) => void): void {
  const newest = useRef<ToastT | undefined>(undefined);
  newest.current = activeToasts(toasts)[0];
  const onDismissedRef = useRef(onDismissed);
  onDismissedRef.current = onDismissed;
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (!target?.closest?.("[data-sonner-toast]") || target.closest("button")) return;
      const clicked = newest.current;
      if (!clicked || isGuideToastId(clicked.id)) return;
      setTimeout(() => {
        toast.dismiss(clicked.id);
        onDismissedRef.current?.(clicked.id);
      });
    };
    document.addEventListener("click", onClick);
    return () => document.removeEventListener("click", onClick);
  }, []);
}

function SpeechBubbleToaster({ anchored, className, ...props }: ToasterProps & { anchored: boolean }) {
  const t = useTranslate();
  const theme = useResolvedTheme();
  const { toasts } = useSonner();
  useMascotAnchoring(anchored && activeToasts(toasts).length > 0);
  return (
    <Toaster
      position={TOAST_POSITION}
      duration={TOAST_DURATION_MS}
      gap={TOAST_GAP_PX}
      offset={{
        top: TOAST_EDGE_OFFSET_PX,
        left: TOAST_EDGE_OFFSET_PX,
        right: TOAST_EDGE_OFFSET_PX,
        bottom: anchored ? TOAST_ANCHORED_BOTTOM_PX : TOAST_EDGE_OFFSET_PX,
      }}
      visibleToasts={1}
      expand
      closeButton
      theme={theme}
      className={mergeClassNames("mascot-notifications", !anchored && "mascot-notifications-in-app", className)}
      toastOptions={{
        unstyled: true,
        closeButtonAriaLabel: t("common.close"),
        classNames: {
          toast: "mascot-speech-bubble",
          content: "mascot-speech-content",
          title: "mascot-speech-title",
          description: "mascot-speech-description",
          actionButton: "mascot-speech-action",
          cancelButton: "mascot-speech-cancel",
          closeButton: "mascot-speech-close",
          icon: "hidden",
        },
      }}
      {...props}
    />
  );
}

function reportEventFailure(failure: unknown): void {
  console.error("Toast forwarding between windows failed", failure);
}

function clickEvent(): ReactMouseEvent<HTMLButtonElement> {
  return new MouseEvent("click") as unknown as ReactMouseEvent<HTMLButtonElement>;
}

function runReply(item: ToastT, reply: ToastReplyMessage): void {
  const button = reply.kind === "action" ? item.action : reply.kind === "cancel" ? item.cancel : undefined;
  if (button && typeof button === "object" && "onClick" in button) button.onClick(clickEvent());
  if (reply.kind === "dismiss") item.onDismiss?.(item);
  if (reply.kind === "autoClose") item.onAutoClose?.(item);
  toast.dismiss(item.id);
}

/**
 * Sends the main window's toasts to the persona window while it is visible
 * and has said it is ready; answers whether they go there.
 */
function useToastForwarding(toasts: ToastT[], personaVisible: boolean): boolean {
  const sent = useRef(new Map<string, string>());
  const current = useRef(toasts);
  current.current = toasts;
  const [resendRound, setResendRound] = useState(0);
  // Until the persona window answers, there may be none to show a toast.
  const [personaReady, setPersonaReady] = useState(false);
  const forwarding = personaVisible && personaReady;

  useDesktopEvent(
    TOAST_REPLY_EVENT,
    ({ payload }) => {
      if (!isToastReply(payload)) return;
      if (payload.kind === "ready" || payload.kind === "gone") {
        sent.current.clear();
        setPersonaReady(payload.kind === "ready");
        setResendRound((round) => round + 1);
        return;
      }
      const item = current.current.find((candidate) => String(candidate.id) === payload.id);
      if (item) runReply(item, payload);
    },
    () => void emitToWindow(PERSONA_WINDOW_LABEL, TOAST_FORWARD_EVENT, { kind: "hello" }).catch(reportEventFailure),
  );

  useEffect(() => {
    const send = (message: unknown) =>
      emitToWindow(PERSONA_WINDOW_LABEL, TOAST_FORWARD_EVENT, message).catch(reportEventFailure);
    const records = forwarding ? activeToasts(toasts).map(forwardedToast).reverse() : [];
    const live = new Set(records.map((record) => record.id));
    for (const record of records) {
      const text = JSON.stringify(record);
      if (sent.current.get(record.id) === text) continue;
      sent.current.set(record.id, text);
      void send({ kind: "show", toast: record });
    }
    for (const id of [...sent.current.keys()]) {
      if (live.has(id)) continue;
      sent.current.delete(id);
      void send({ kind: "dismiss", id });
    }
  }, [toasts, forwarding, resendRound]);
  return forwarding;
}

function MainWindowToaster(props: ToasterProps) {
  const { toasts } = useSonner();
  const [personaVisible] = usePersistedSetting(desktopTobbinVisible);
  useOneToastAtATime(toasts);
  useBodyClickDismiss(toasts);
  const forwarding = useToastForwarding(toasts, personaVisible);
  return forwarding ? null : <SpeechBubbleToaster anchored={false} {...props} />;
}

function showForwarded(record: ForwardedToast, reply: (kind: ToastReplyMessage["kind"]) => void): void {
  const show = record.type in TOAST_KINDS ? TOAST_KINDS[record.type] : toast;
  show(record.title, {
    id: FORWARDED_ID_PREFIX + record.id,
    description: record.description || undefined,
    duration: isGuideToastId(record.id) ? Infinity : record.duration,
    testId: record.testId,
    action: record.action ? { label: record.action, onClick: () => reply("action") } : undefined,
    cancel: record.cancel ? { label: record.cancel, onClick: () => reply("cancel") } : undefined,
    onDismiss: () => reply("dismiss"),
    onAutoClose: () => reply("autoClose"),
  });
}

const TOAST_KINDS: Record<string, typeof toast.message> = {
  success: toast.success,
  error: toast.error,
  info: toast.info,
  warning: toast.warning,
  message: toast.message,
};

function replyToMain(message: ToastReplyMessage): void {
  emitToWindow(MAIN_WINDOW_LABEL, TOAST_REPLY_EVENT, message).catch(reportEventFailure);
}

function PersonaToaster(props: ToasterProps) {
  const { toasts } = useSonner();
  useOneToastAtATime(toasts);
  useBodyClickDismiss(toasts, (id) => {
    const text = String(id);
    if (text.startsWith(FORWARDED_ID_PREFIX))
      replyToMain({ kind: "dismiss", id: text.slice(FORWARDED_ID_PREFIX.length) });
  });

  useDesktopEvent(
    TOAST_FORWARD_EVENT,
    ({ payload }) => {
      if (!isToastForward(payload)) return;
      if (payload.kind === "hello") {
        replyToMain({ kind: "ready" });
        return;
      }
      if (payload.kind === "dismiss") {
        toast.dismiss(FORWARDED_ID_PREFIX + payload.id);
        return;
      }
      const id = payload.toast.id;
      showForwarded(payload.toast, (kind) => replyToMain({ kind, id } as ToastReplyMessage));
    },
    () => replyToMain({ kind: "ready" }),
  );
  useEffect(() => {
    const gone = () => replyToMain({ kind: "gone" });
    window.addEventListener("pagehide", gone);
    return () => {
      window.removeEventListener("pagehide", gone);
      gone();
    };
  }, []);

  return <SpeechBubbleToaster anchored {...props} />;
}

function BrowserToaster(props: ToasterProps) {
  const { toasts } = useSonner();
  useOneToastAtATime(toasts);
  useBodyClickDismiss(toasts);
  return <SpeechBubbleToaster anchored {...props} />;
}

/** The toaster of this window, mounted once at its root. */
export function AppToaster({ desktopTobbin = false, ...props }: AppToasterProps) {
  if (!isDesktopApp()) return <BrowserToaster {...props} />;
  if (desktopTobbin) return <PersonaToaster {...props} />;
  return <MainWindowToaster {...props} />;
}
