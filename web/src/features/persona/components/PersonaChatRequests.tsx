import { useEffect } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { ASK_OFFICE_EVENT, ASK_OFFICE_WINDOW_EVENT, dispatchAskOffice, isAskOfficeShortcut } from "../model/askOffice";

/**
 * Takes the requests for the persona's chat in this window: its keyboard
 * shortcut and the window events. The chat itself is not part of this build
 * yet, so a request is answered with a notice instead of being dropped.
 */
export function PersonaChatRequests() {
  const t = useTranslate();
  useEffect(() => {
    const unavailable = () => toast.info(t("tobbin.chatUnavailable"));
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isAskOfficeShortcut(event)) return;
      event.preventDefault();
      dispatchAskOffice({}, "current");
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener(ASK_OFFICE_EVENT, unavailable);
    window.addEventListener(ASK_OFFICE_WINDOW_EVENT, unavailable);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener(ASK_OFFICE_EVENT, unavailable);
      window.removeEventListener(ASK_OFFICE_WINDOW_EVENT, unavailable);
    };
  }, [t]);
  return null;
}
