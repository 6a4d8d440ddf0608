// Opening an in-app page from the persona: in the persona window the main
// window shows it and comes forward; elsewhere this window goes there.
import { emitToWindow, isDesktopApp } from "@/platform/shell/desktop";
import { shellGlobal, requireShell } from "@/platform/shell/pageApi";

export const TOBBIN_NAVIGATE_EVENT = "desktop-tobbin-navigate";
const PERSONA_WINDOW = "desktop-avatar";
const MAIN_MIN_SIZE = { width: 700, height: 600 };

export function inPersonaWindow(): boolean {
  return isDesktopApp() && shellGlobal()?.label === PERSONA_WINDOW;
}

/** Brings "main" forward at its minimum size; failures of the look (decorations, size) do not stop it. */
export async function restoreMainWindow(): Promise<void> {
  const shell = requireShell();
  const label = "main";
  await shell.shell("window.setMinSize", { label, ...MAIN_MIN_SIZE }).catch(() => undefined);
  await shell.shell("window.unminimize", { label }).catch(() => undefined);
  await shell.shell("window.show", { label });
  await shell.shell("window.setFocus", { label });
}

export function openPersonaLink(path: string, navigate: (path: string) => void): void {
  if (!inPersonaWindow()) {
    navigate(path);
    return;
  }
  void emitToWindow("main", TOBBIN_NAVIGATE_EVENT, path)
    .then(restoreMainWindow)
    .catch((failure) => console.error("Navigazione di Tobbin:", failure));
}
