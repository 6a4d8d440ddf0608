import { useEffect } from "react";
import { useNavigate } from "react-router";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { useDesktopEvent } from "@/platform/shell/useDesktopEvent";
import { TOBBIN_NAVIGATE_EVENT } from "../chat/openInMain";
import {
  ASK_OFFICE_EVENT,
  ASK_OFFICE_WINDOW_EVENT,
  dispatchAskOffice,
  isAskOfficeShortcut,
  type ChatScope,
} from "../model/askOffice";

/**
 * Takes the requests for the persona's chat in this window: its keyboard
 * shortcut and the window events. Inside the desktop application the chat
 * opens in the persona's own window; in a browser, which has no persona
 * window and no chat panel of its own yet, a notice says so. It also opens
 * the in-app pages the persona window links to.
 */
export function PersonaChatRequests() {
  const t = useTranslate();
  useEffect(() => {
    const request = (event: Event) => {
      if (!isDesktopApp()) {
        toast.info(t("tobbin.chatUnavailable"));
        return;
      }
      const scope = (event as CustomEvent<ChatScope | undefined>).detail ?? {};
      invokeDesktop("open_tobbin_chat", { scope }).catch((failure: Error) =>
        toast.error(t("tobbin.openFailed", { message: failure.message })),
      );
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isAskOfficeShortcut(event)) return;
      event.preventDefault();
      dispatchAskOffice({}, "current");
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener(ASK_OFFICE_EVENT, request);
    window.addEventListener(ASK_OFFICE_WINDOW_EVENT, request);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener(ASK_OFFICE_EVENT, request);
      window.removeEventListener(ASK_OFFICE_WINDOW_EVENT, request);
    };
  }, [t]);
  return shellGlobal()?.label === "main" ? <PagesFromPersona /> : null;
}

/** Opens in this window the pages the persona window links to. */
function PagesFromPersona() {
  const navigate = useNavigate();
  useDesktopEvent<unknown>(TOBBIN_NAVIGATE_EVENT, (event) => {
    if (typeof event.payload === "string" && event.payload.startsWith("/")) void navigate(event.payload);
  });
  return null;
}
