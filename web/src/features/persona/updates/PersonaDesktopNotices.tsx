// In the main window of the desktop application: the user's new updates as
// desktop notifications, while the persona's notices are switched on.
import { useEffect, useRef } from "react";
import { shellGlobal } from "@/platform/shell/pageApi";
import { useAuth } from "@/features/auth";
import { notifyDesktop } from "@/features/notifications";
import { AGENT_PREFERENCE, isPreferenceEnabled } from "./preferences";
import { usePreferences, type Preferences } from "./usePreferences";
import { takeDesktopNotices, type NoticeState } from "./desktopNotices";
import { useNotificationCentre } from "./useNotificationCentre";

/** Whether the user lets the persona notify them (type "agent", channel "in_app"; no row: yes); null while loading. */
export function useAgentNoticesEnabled(accountId: string | null, userId: string | null): boolean | null {
  const preferences = usePreferences(accountId && userId ? { accountId, userId } : null);
  return agentNoticesEnabled(preferences);
}

/** The persona's own notices switch, once the preferences are read (a failed read leaves it on). */
export function agentNoticesEnabled(preferences: Pick<Preferences, "rows" | "loading" | "error">): boolean | null {
  if (preferences.loading && preferences.rows.length === 0 && !preferences.error) return null;
  return isPreferenceEnabled(preferences.rows, AGENT_PREFERENCE.type, AGENT_PREFERENCE.channel);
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
