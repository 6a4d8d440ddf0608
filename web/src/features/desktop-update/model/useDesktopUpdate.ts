import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { checkDesktopUpdate, type DesktopUpdateCheck } from "./desktopUpdate";

export const UPDATE_CHECK_INTERVAL_MS = 60_000;

/**
 * The update offer of the header: checked at mount and every minute inside
 * the desktop application, never two checks at once and none once an install
 * started; a failed check keeps the current offer.
 */
export function useDesktopUpdate(check: () => Promise<DesktopUpdateCheck | null> = checkDesktopUpdate) {
  const t = useTranslate();
  const [update, setUpdate] = useState<DesktopUpdateCheck | null>(null);
  const [installing, setInstalling] = useState(false);
  const busy = useRef(false);
  const started = useRef(false);

  useEffect(() => {
    if (!isDesktopApp()) return;
    let gone = false;
    const run = async () => {
      if (busy.current || gone || started.current) return;
      busy.current = true;
      try {
        const found = await check();
        if (!gone && !started.current) setUpdate(found);
      } catch {
        // The next check tries again.
      } finally {
        busy.current = false;
      }
    };
    void run();
    const timer = window.setInterval(() => void run(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      gone = true;
      window.clearInterval(timer);
    };
  }, [check]);

  const startUpdate = useCallback(async () => {
    if (!update || started.current) return;
    if (update.installKind === "package") {
      toast.info(t("desktop.updateByPackageManager"));
      return;
    }
    started.current = true;
    setInstalling(true);
    toast.info(t("desktop.updateDownloading"));
    try {
      await invokeDesktop("install_desktop_update", { url: update.offer.url, filename: update.offer.filename });
      toast.success(t("desktop.updateRestarting"));
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : t("desktop.updateStartFailed");
      toast.error(message);
      started.current = false;
      setInstalling(false);
    }
  }, [update, t]);

  return { update: update?.offer ?? null, installKind: update?.installKind ?? null, installing, startUpdate };
}
