// The surface the desktop shell injects into every page of the application's
// own origin. Everything else in the web UI reaches it through this module.

export type ShellEvent<T = unknown> = {
  event: string;
  payload: T;
  windowLabel: string;
};

export type ShellChannel = { id: number; close(): void };

export type PlinthwickShell = {
  label: string;
  /** WebGL is drawn by the processor (the web view masks the renderer's name from the page). */
  softwareRendering?: boolean;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
  createChannel(onMessage: (message: unknown) => void): ShellChannel;
  shell(operation: string, args?: Record<string, unknown>): Promise<unknown>;
};

declare global {
  interface Window {
    __PLINTHWICK_SHELL__?: PlinthwickShell;
  }
}

export function shellGlobal(): PlinthwickShell | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__PLINTHWICK_SHELL__;
}

export function requireShell(): PlinthwickShell {
  const shell = shellGlobal();
  if (!shell) throw new Error("Desktop shell not available in this window");
  return shell;
}
