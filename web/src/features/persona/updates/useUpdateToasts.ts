// Raises the persona's update bubbles: an urgent update at once, else the
// newest unread one 800 ms after something new arrives or the window comes
// back to the user; opening the panel takes the bubble away.
import { useEffect, useRef } from "react";
import { toast } from "@/features/toasts";
import { isDesktopApp } from "@/platform/shell/desktop";
import { decideUpdateToasts, SUMMARY_DELAY_MS, type ToastPass } from "./updateToasts";
import type { UpdateGroup } from "./updates";

export const UPDATES_TOAST_ID = "tobbin-updates";

export type UpdateToastsInput = {
  groups: UpdateGroup[];
  loaded: boolean;
  enabled: boolean;
  panelOpen: boolean;
  openUpdates(): void;
};

const attentive = () => isDesktopApp() || (document.visibilityState === "visible" && document.hasFocus());

export function useUpdateToasts(input: UpdateToastsInput): void {
  const latest = useRef(input);
  latest.current = input;
  const pass = useRef<ToastPass>({ seen: new Set(), mountedAt: Date.now(), firstPass: true });
  const timer = useRef<number | undefined>(undefined);

  const show = (group: UpdateGroup) =>
    toast(`Tobbin · ${group.title}`, {
      id: UPDATES_TOAST_ID,
      testId: "tobbin-toast",
      description: group.body,
      action: { label: "Apri aggiornamenti", onClick: () => latest.current.openUpdates() },
    });
  const showRef = useRef(show);
  showRef.current = show;

  const scheduleSummary = useRef(() => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => {
      const { enabled, loaded, panelOpen, groups } = latest.current;
      if (!enabled || !loaded || panelOpen || !attentive()) return;
      const newest = groups.find((group) => group.unread);
      if (newest) showRef.current(newest);
    }, SUMMARY_DELAY_MS);
  }).current;

  const { groups, loaded, enabled, panelOpen } = input;
  useEffect(() => {
    if (!enabled || !loaded) return;
    const decision = decideUpdateToasts(groups, pass.current, {
      now: Date.now(),
      attentive: attentive(),
      panelOpen,
      location: { pathname: window.location.pathname, search: window.location.search },
    });
    if (decision.urgent) showRef.current(decision.urgent);
    else if (decision.summary) scheduleSummary();
  }, [groups, loaded, enabled, panelOpen, scheduleSummary]);

  useEffect(() => {
    if (!panelOpen) return;
    window.clearTimeout(timer.current);
    toast.dismiss(UPDATES_TOAST_ID);
  }, [panelOpen]);

  useEffect(() => {
    window.addEventListener("focus", scheduleSummary);
    document.addEventListener("visibilitychange", scheduleSummary);
    return () => {
      window.clearTimeout(timer.current);
      window.removeEventListener("focus", scheduleSummary);
      document.removeEventListener("visibilitychange", scheduleSummary);
    };
  }, [scheduleSummary]);
}
