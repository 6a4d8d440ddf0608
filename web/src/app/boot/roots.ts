export type RootKind = "dragPreview" | "persona" | "main";

export const DRAG_PREVIEW_PATH = "/board-drag-preview";
export const PERSONA_PATH = "/desktop-avatar";

/** Which root a window renders; the two special windows exist only inside the desktop shell. */
export function chooseRoot(pathname: string, insideDesktop: boolean): RootKind {
  if (!insideDesktop) return "main";
  if (pathname === DRAG_PREVIEW_PATH) return "dragPreview";
  if (pathname === PERSONA_PATH || pathname.startsWith(PERSONA_PATH + "/")) return "persona";
  return "main";
}
