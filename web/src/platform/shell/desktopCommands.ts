import { translate } from "@/platform/i18n/translator";
import { invokeDesktop, isDesktopApp } from "./desktop";
import { callDesktopOnly } from "./bridge";

export type ProjectDirectory = [projectId: string, folderPath: string];

/** The ids of the projects whose folder exists on this computer, in input order. */
export async function availableProjectDirectories(paths: ProjectDirectory[]): Promise<string[]> {
  if (!isDesktopApp() || paths.length === 0) return [];
  return invokeDesktop<string[]>("available_project_directories", { paths });
}

/** Lets the user choose a folder; null when cancelled or outside the desktop application. */
export function pickDirectory(): Promise<string | null> {
  return callDesktopOnly<string | null>("pick_directory");
}

const WHITE_SPACE = /[\s\u0085]/u;

/** The same rule the native side applies before handing a link to the system. */
export function isOpenableUrl(url: string): boolean {
  const prefix = url.startsWith("https://") ? "https://" : url.startsWith("http://") ? "http://" : null;
  return prefix !== null && url.length > prefix.length && !WHITE_SPACE.test(url);
}

/** Opens a web link in the default browser (a new tab in a browser). */
export async function openExternalUrl(url: string): Promise<void> {
  if (isDesktopApp()) {
    await invokeDesktop("open_external_url", { url });
    return;
  }
  if (!isOpenableUrl(url)) throw new Error("URL non consentito");
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Opens a local file or folder with its default application. */
export async function openLocalPath(path: string): Promise<void> {
  if (!isDesktopApp()) throw new Error(translate("desktop.localPathUnavailable"));
  await invokeDesktop("open_local_path", { path });
}

/** The computer's name as the user knows it, never empty. */
export async function loadComputerName(): Promise<string> {
  if (!isDesktopApp()) return translate("desktop.computer");
  try {
    const name = await invokeDesktop<unknown>("desktop_computer_name");
    const trimmed = typeof name === "string" ? name.trim() : "";
    return trimmed || translate("desktop.computer");
  } catch {
    return translate("desktop.computer");
  }
}

export type BoardDragButtons = { pressed: boolean; canceled: boolean };

/** Mouse button and Escape state while a board card is dragged across windows. */
export function boardDragButtons(): Promise<BoardDragButtons> {
  if (!isDesktopApp()) {
    return Promise.reject(new Error("Trascinamento non disponibile in questa finestra"));
  }
  return invokeDesktop<BoardDragButtons>("board_drag_buttons");
}
