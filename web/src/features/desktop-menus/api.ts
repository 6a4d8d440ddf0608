// This feature's native calls, typed: the shell's page-menu and window
// operations and the commands that give the application's menu bar and tray
// their texts and status. Every failure rejects as an Error with its code.
import { asError, invokeDesktop } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import type { NativeMenuLabels, TrayLabels } from "./menuLabels";
import type { PreparedItem } from "./nativeContextMenu";
import type { TrayStatus } from "./trayStatus";

async function shellOperation(operation: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return await requireShell().shell(operation, args);
  } catch (failure) {
    throw asError(failure);
  }
}

/** Builds a page menu; answers its resource id. */
export async function createPageMenu(items: PreparedItem[]): Promise<number> {
  return (await shellOperation("menu.new", { items })) as number;
}

/** Shows a page menu at a logical point of this window. */
export async function popUpPageMenu(rid: number, point: { x: number; y: number }): Promise<void> {
  await shellOperation("menu.popup", { rid, x: point.x, y: point.y });
}

/** Frees a resource this page built (a menu, an image). */
export async function closeResource(rid: number): Promise<void> {
  await shellOperation("resources.close", { rid });
}

/** The labels of the application's windows. */
export async function windowLabels(): Promise<string[]> {
  const labels = await shellOperation("window.getAllWindows");
  return Array.isArray(labels) ? labels.filter((label): label is string => typeof label === "string") : [];
}

/** A window operation on the window with the given label. */
export async function windowOperation(operation: string, label: string, args: Record<string, unknown> = {}) {
  await shellOperation(operation, { ...args, label });
}

/** The menu bar's texts. */
export async function setNativeMenuLabels(labels: NativeMenuLabels): Promise<void> {
  await invokeDesktop("set_native_menu_labels", { labels });
}

/** The tray's busy projects with its texts. */
export async function setTrayStatus(status: TrayStatus, labels: TrayLabels): Promise<void> {
  await invokeDesktop("set_tray_status", { ...status, labels });
}
