// The web UI's side of the native menu bar, the tray and the native context
// menus, and the links that leave the application.
export { DesktopMenus } from "./components/DesktopMenus";
export { appContextMenuItems, useAppContextMenu, type AppContextMenuContext } from "./appContextMenu";
export { editContextMenuItems, editableContextTarget } from "./editContextMenu";
export { handleMenuAction, isForwardedMenuId, menuRouteOf, type MenuActionDeps } from "./model/menuActions";
export {
  nativeMenuLabels,
  pushNativeMenuLabels,
  trayLabels,
  type NativeMenuLabels,
  type TrayLabels,
} from "./menuLabels";
export {
  closeNativeContextMenu,
  prepareNativeMenuItems,
  runNativeContextAction,
  showNativeContextMenu,
  type NativeContextItem,
} from "./nativeContextMenu";
export {
  handleTrayEvent,
  projectPagePath,
  pushTrayStatus,
  restoreMainWindowFromPage,
  trayStatusOf,
  type TrayProject,
  type TrayStatus,
} from "./trayStatus";
export {
  NativeContextMenuHost,
  toNativeContextItems,
  useNativeContextMenu,
  type ContextMenuAction,
  type ContextMenuRequest,
} from "./useNativeContextMenu";
export { useNativeContextActions } from "./useNativeContextActions";
export { useTobbinContextMenu } from "./useTobbinContextMenu";
export { useNativeMenuSync } from "./useNativeMenuSync";
export { useTrayStatusSync } from "./useTrayStatusSync";
export { NEW_PROJECT_EVENT, SEARCH_PROJECT_EVENT } from "./model/windowEvents";
export { isHttpUrl, takePlainLeftClick, useExternalLinkInterceptor } from "./externalLinks";
export { vendorDesktopAppUrl } from "./model/vendorSite";
