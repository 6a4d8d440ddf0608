// The panels a project page can show beside its view. Their features register
// them here, so the page needs no import of theirs.
import type { ReactNode } from "react";

export type ProjectSidePanelId = "chat" | "assistant" | "tobbin";

export interface ProjectSidePanelProps {
  projectId: string;
  projectName: string;
  /** True on narrow screens, where the panel is shown as a dialog. */
  modal: boolean;
  onClose(): void;
  /** The chat's message to open at (the address's "message"), if any. */
  targetMessageId?: string;
  /** The targeted message is not in the chat. */
  onInvalidTargetMessage?(): void;
}

export type ProjectSidePanelRenderer = (props: ProjectSidePanelProps) => ReactNode;

const renderers = new Map<ProjectSidePanelId, ProjectSidePanelRenderer>();
const listeners = new Set<() => void>();
let version = 0;

/** Makes a panel available to every project page; the returned function takes it back. */
export function registerProjectSidePanel(id: ProjectSidePanelId, render: ProjectSidePanelRenderer): () => void {
  renderers.set(id, render);
  version += 1;
  for (const listener of listeners) listener();
  return () => {
    if (renderers.get(id) !== render) return;
    renderers.delete(id);
    version += 1;
    for (const listener of listeners) listener();
  };
}

export function projectSidePanel(id: ProjectSidePanelId): ProjectSidePanelRenderer | null {
  return renderers.get(id) ?? null;
}

export function subscribeProjectSidePanels(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function projectSidePanelsVersion(): number {
  return version;
}
