import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { runNativeContextAction } from "./nativeContextMenu";
import { useDesktopOnlyEvent } from "./useDesktopOnlyEvent";

/**
 * Runs the chosen items of this page's own native context menus, for a
 * window that leaves the menu bar to the main window: application menu ids
 * and other pages' items reach every window and are ignored here.
 */
export function useNativeContextActions(): void {
  useDesktopOnlyEvent(DESKTOP_EVENTS.nativeMenu, (payload) => {
    if (typeof payload === "string") runNativeContextAction(payload);
  });
}
