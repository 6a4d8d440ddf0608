// Shows the persona's moments while they are on, the persona is not busy and
// the page is visible: the greeting once the office is first observed, the
// welcome back, the celebrations of work finished between two snapshots of
// the office (queued until they may show), and whatever `show` is given
// (petting). Turning moments off or getting busy takes the current one away;
// off also forgets the queue.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { playUiSound } from "../mascot/sounds";
import { celebrations, type CelebrationSnapshot, type MomentMaker } from "./celebrations";
import { greeting, MOMENT_MS, MOMENT_TOAST_ID, welcomeBack, welcomesBack, type Moment } from "./moments";

export type MomentsInput = {
  enabled: boolean;
  busy: boolean;
  /** The newest snapshot of the office, or null before the first. */
  snapshot: CelebrationSnapshot | null;
  onNavigate(path: string): void;
};

export function useMoments({ enabled, busy, snapshot, onNavigate }: MomentsInput) {
  const observed = snapshot !== null;
  const [moment, setMoment] = useState<Moment | null>(null);
  const nextId = useRef(1);
  const greeted = useRef(false);
  const awaySince = useRef<number | null>(null);
  const queued = useRef<MomentMaker[]>([]);
  const previous = useRef<CelebrationSnapshot | null>(null);
  const navigate = useRef(onNavigate);
  navigate.current = onNavigate;
  const allowed = enabled && !busy;
  const allowedRef = useRef(allowed);
  allowedRef.current = allowed;

  const show = useCallback((make: (id: number) => Moment) => {
    if (!allowedRef.current || document.visibilityState === "hidden") return;
    const shown = make(nextId.current++);
    setMoment(shown);
    toast(translate(shown.title, shown.params), {
      id: MOMENT_TOAST_ID,
      testId: "tobbin-toast",
      description: translate(shown.message, shown.params),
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
    if (!enabled) queued.current = [];
  }, [allowed, enabled]);

  // Finished work is queued from each new snapshot; the first queued shows when it may.
  const showQueued = useCallback(() => {
    const first = queued.current[0];
    if (!first || !allowedRef.current || document.visibilityState === "hidden") return false;
    queued.current = [];
    show(first);
    return true;
  }, [show]);
  useEffect(() => {
    if (!snapshot) return;
    const before = previous.current;
    previous.current = snapshot;
    if (before && enabled) queued.current.push(...celebrations(before, snapshot));
    showQueued();
  }, [snapshot, enabled, showQueued]);
  useEffect(() => {
    if (allowed) showQueued();
  }, [allowed, showQueued]);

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
      if (!showQueued() && welcomesBack(since, Date.now())) show(welcomeBack);
    };
    window.addEventListener("blur", away);
    window.addEventListener("focus", back);
    document.addEventListener("visibilitychange", back);
    return () => {
      window.removeEventListener("blur", away);
      window.removeEventListener("focus", back);
      document.removeEventListener("visibilitychange", back);
    };
  }, [show, showQueued]);

  return { moment, show };
}
