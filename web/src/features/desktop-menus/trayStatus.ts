import { getCurrentLocale, translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { setTrayStatus, windowLabels, windowOperation } from "./api";
import type { BusyProjectRecord } from "./model/busyProjects";
import { trayLabels } from "./menuLabels";

export type TrayProject = { id: string; name: string };
export type TrayStatus = { busy: boolean; projects: TrayProject[] };

export function projectPagePath(projectId: string): string {
  return "/projects/" + encodeURIComponent(projectId) + "/overview";
}

/** One row per busy project, named (or "Progetto" when unnamed) and sorted for the current language. */
export function trayStatusOf(records: readonly BusyProjectRecord[]): TrayStatus {
  const seen = new Set<string>();
  const projects: TrayProject[] = [];
  for (const record of records) {
    if (!record.busy || !record.projectId || seen.has(record.projectId)) continue;
    seen.add(record.projectId);
    projects.push({ id: record.projectId, name: (record.projectName ?? "").trim() || translate("common.project") });
  }
  const collator = new Intl.Collator(getCurrentLocale());
  projects.sort((a, b) => collator.compare(a.name, b.name));
  return { busy: projects.length > 0, projects };
}

/** Sends the tray status with the tray's texts; a failure leaves the tray as it was. */
export async function pushTrayStatus(status: TrayStatus): Promise<void> {
  if (!isDesktopApp()) return;
  await setTrayStatus(status, trayLabels()).catch(() => undefined);
}

const TRAY_PROJECT_PREFIX = "tray-project:";

/** Acts on a tray click the native side reported ("tray-open", "tray-project:<id>"). */
export function handleTrayEvent(id: string, navigateTo: (path: string) => void, onOpen: () => unknown): void {
  if (id === "tray-open") {
    onOpen();
    return;
  }
  if (!id.startsWith(TRAY_PROJECT_PREFIX)) return;
  const projectId = id.slice(TRAY_PROJECT_PREFIX.length).trim();
  if (projectId) navigateTo(projectPagePath(projectId));
}

const MAIN_WINDOW = "main";

// The main window's standard frame, put back before it comes forward.
const STANDARD_FRAME: Array<[operation: string, args: Record<string, unknown>]> = [
  ["window.setMinSize", { width: 700, height: 600 }],
  ["window.setDecorations", { value: true }],
  ["window.setResizable", { value: true }],
  ["window.setTitleBarStyle", { style: "overlay" }],
];
const BRING_FORWARD = ["window.unminimize", "window.show", "window.setFocus"];

/** Gives the main window its standard frame and brings it forward; each step's failure is ignored. */
export async function restoreMainWindowFromPage(): Promise<void> {
  if (!isDesktopApp()) return;
  const labels = await windowLabels().catch((): string[] => []);
  if (!labels.includes(MAIN_WINDOW)) return;
  const steps = [...STANDARD_FRAME, ...BRING_FORWARD.map((operation) => [operation, {}] as const)];
  for (const [operation, args] of steps) {
    await windowOperation(operation, MAIN_WINDOW, args).catch(() => undefined);
  }
}
