// Shows the persona's moments while they are on, the persona is not busy and
// the page is visible: the greeting once the office is first observed, the
// welcome back, and whatever `show` is given (petting). Turning moments off
// or getting busy takes the current one away.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { playUiSound } from "../mascot/sounds";
import { greeting, MOMENT_MS, MOMENT_TOAST_ID, welcomeBack, welcomesBack, type Moment } from "./moments";

export type MomentsInput = { enabled: boolean; busy: boolean; observed: boolean; onNavigate(path: string): void };

export function useMoments({ enabled, busy, observed, onNavigate }: MomentsInput) {
  const [moment, setMoment] = useState<Moment | null>(null);
  const nextId = useRef(1);
  const greeted = useRef(false);
  const awaySince = useRef<number | null>(null);
  const navigate = useRef(onNavigate);
  navigate.current = onNavigate;
  const allowed = enabled && !busy;
  const allowedRef = useRef(allowed);
  allowedRef.current = allowed;

  const show = useCallback((make: (id: number) => Moment) => {
    if (!allowedRef.current || document.visibilityState === "hidden") return;
    const shown = make(nextId.current++);
    setMoment(shown);
    toast(shown.title, {
      id: MOMENT_TOAST_ID,
      testId: "tobbin-toast",
      description: translate(shown.message),
      duration: MOMENT_MS,
      action: shown.href
        ? { label: translate("tobbin.viewResult"), onClick: () => navigate.current(shown.href ?? "/") }
        : undefined,
    });
    if (shown.action === "celebrate" || shown.action === "dance") playUiSound("gameEnd");
  }, []);

  // The current moment ends after its six seconds.
  useEffect(() => {
    if (!moment) return;
    const timer = window.setTimeout(() => setMoment(null), MOMENT_MS);
    return () => window.clearTimeout(timer);
  }, [moment]);

  useEffect(() => {
    if (allowed) return;
    setMoment(null);
    toast.dismiss(MOMENT_TOAST_ID);
  }, [allowed]);

  useEffect(() => {
    if (!observed || greeted.current || !allowed) return;
    greeted.current = true;
    show((id) => greeting(id, new Date().getHours()));
  }, [observed, allowed, show]);

  useEffect(() => {
    const away = () => {
      awaySince.current ??= Date.now();
    };
    const back = () => {
      if (document.visibilityState === "hidden") return away();
      const since = awaySince.current;
      awaySince.current = null;
      if (welcomesBack(since, Date.now())) show(welcomeBack);
    };
    window.addEventListener("blur", away);
    window.addEventListener("focus", back);
    document.addEventListener("visibilitychange", back);
    return () => {
      window.removeEventListener("blur", away);
      window.removeEventListener("focus", back);
      document.removeEventListener("visibilitychange", back);
    };
  }, [show]);

  return { moment, show };
}
