import { useEffect, useMemo } from "react";
import { useNavigate } from "react-router";
import { useLocale } from "@/platform/i18n/locale";
import { useBusyProjectRecords } from "./model/busyProjects";
import { handleTrayEvent, pushTrayStatus, restoreMainWindowFromPage, trayStatusOf } from "./trayStatus";
import { useDesktopOnlyEvent } from "./useDesktopOnlyEvent";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";

/**
 * Keeps the tray in step with the running projects and the language, and
 * acts on the tray's clicks. Does nothing outside the desktop application.
 */
export function useTrayStatusSync(): void {
  const { locale } = useLocale();
  const records = useBusyProjectRecords();
  // The fallback name and the sort order follow the language.
  const status = useMemo(() => trayStatusOf(records), [records, locale]);
  // Records are re-made on every store change; push only when the rows differ.
  const statusKey = JSON.stringify(status);

  useEffect(() => {
    void pushTrayStatus(JSON.parse(statusKey));
  }, [statusKey, locale]);

  const navigate = useNavigate();
  useDesktopOnlyEvent(DESKTOP_EVENTS.nativeTray, (payload) => {
    if (typeof payload === "string") handleTrayEvent(payload, navigate, restoreMainWindowFromPage);
  });
}
