import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { useLocale } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { handleMenuAction, isForwardedMenuId } from "./model/menuActions";
import { pushNativeMenuLabels } from "./menuLabels";
import { runNativeContextAction } from "./nativeContextMenu";
import { useDesktopOnlyEvent } from "./useDesktopOnlyEvent";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";

/**
 * Keeps the menu bar's texts in the user's language and acts on its clicks
 * and on the clicks of this page's native context menus. Does nothing
 * outside the desktop application.
 */
export function useNativeMenuSync(): void {
  const { locale } = useLocale();
  useEffect(() => {
    void pushNativeMenuLabels();
  }, [locale]);

  const navigate = useNavigate();
  const { logout } = useAuth();
  useDesktopOnlyEvent(DESKTOP_EVENTS.nativeMenu, (payload) => {
    if (typeof payload !== "string" || runNativeContextAction(payload)) return;
    if (!isForwardedMenuId(payload)) return;
    handleMenuAction(payload, { navigate, logout, openExternalUrl }).catch((failure: unknown) =>
      console.error(`Menu ${payload}:`, failure),
    );
  });
}
