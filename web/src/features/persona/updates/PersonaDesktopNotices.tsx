// In the main window of the desktop application: the user's new updates as
// desktop notifications, while the persona's notices are switched on.
import { useEffect, useRef, useState } from "react";
import { shellGlobal } from "@/platform/shell/pageApi";
import { useAuth } from "@/features/auth";
import { notifyDesktop } from "@/features/notifications";
import { backendClient } from "@/platform/backend";
import { takeDesktopNotices, type NoticeState } from "./desktopNotices";
import { useNotificationCentre } from "./useNotificationCentre";

/** Whether the user lets the persona notify them (type "agent", channel "in_app"; no row: yes). */
export function useAgentNoticesEnabled(accountId: string | null, userId: string | null): boolean | null {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  useEffect(() => {
    if (!accountId || !userId) return;
    let live = true;
    void backendClient
      .from("notification_preferences")
      .select("enabled")
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .eq("type", "agent")
      .eq("channel", "in_app")
      .maybeSingle<{ enabled: boolean }>()
      .then(({ data, error }) => live && setEnabled(error ? true : (data?.enabled ?? true)));
    return () => {
      live = false;
    };
  }, [accountId, userId]);
  return enabled;
}

export function useUpdateDesktopNotices(): void {
  const { currentAccount, user } = useAuth();
  const { notifications } = useNotificationCentre();
  const enabled = useAgentNoticesEnabled(currentAccount?.id ?? null, user?.id ?? null);
  const state = useRef<NoticeState>({ seen: new Set(), mountedAt: Date.now(), firstPass: true });
  useEffect(() => {
    if (!enabled || !notifications.length) return;
    for (const notice of takeDesktopNotices(notifications, state.current, Date.now())) {
      notifyDesktop(notice).catch((failure: unknown) => console.error("Tobbin desktop notification:", failure));
    }
  }, [enabled, notifications]);
}

/** Posts the user's new updates as desktop notifications, from the main window of the desktop application only. */
export function PersonaDesktopNotices() {
  return shellGlobal()?.label === "main" ? <Notices /> : null;
}

function Notices() {
  useUpdateDesktopNotices();
  return null;
}
