import type { DesktopCommand, DesktopCommandArgs } from "./commandContract.generated";
import { requireShell, shellGlobal, type ShellEvent } from "./pageApi";

/** True inside a window of the desktop application. */
export function isDesktopApp(): boolean {
  return shellGlobal() !== undefined;
}

// The same test under the names that say why a branch depends on it.
export const isAgentRuntimeAvailable = isDesktopApp;
export const canRunAgentsLocally = isDesktopApp;
export const isDesktopHost = isDesktopApp;

/**
 * Invokes a native IPC command. Resolves with its JSON result; rejects with
 * an Error whose message is the command's error text.
 */
export async function invokeDesktop<T = unknown, C extends DesktopCommand = DesktopCommand>(
  command: C,
  args?: DesktopCommandArgs[C],
): Promise<T> {
  const shell = requireShell();
  try {
    return (await shell.invoke(command, (args ?? {}) as Record<string, unknown>)) as T;
  } catch (failure) {
    throw asError(failure);
  }
}

export type DesktopEventHandler<T> = (event: ShellEvent<T>) => void;

/** Subscribes to a native or window event; resolves with the unsubscribe function. */
export function listenDesktop<T = unknown>(event: string, handler: DesktopEventHandler<T>): Promise<() => void> {
  return requireShell().listen(event, handler as (event: ShellEvent) => void);
}

/** Sends a window event to the window with the given label. */
export function emitToWindow(label: string, event: string, payload?: unknown): Promise<void> {
  return requireShell().emitTo(label, event, payload);
}

/**
 * Runs `operation` while subscribed to `event`: the subscription is made
 * before the operation starts and removed once it has settled.
 */
export async function withDesktopEvent<E, R>(
  event: string,
  handler: DesktopEventHandler<E>,
  operation: () => Promise<R>,
): Promise<R> {
  const unlisten = await listenDesktop(event, handler);
  try {
    return await operation();
  } finally {
    unlisten();
  }
}

export function asError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  if (typeof failure === "string") return new Error(failure);
  return new Error(String(failure));
}

/** The stable code the native side sets beside a rejection's text. */
export type DesktopErrorCode =
  | "failed"
  | "invalid-arguments"
  | "unknown-command"
  | "not-available"
  | "access-denied"
  | "store-conflict"
  | "aborted"
  | "transport";

/** The code of a native rejection, for callers that branch on it; undefined for any other failure. */
export function desktopErrorCode(failure: unknown): DesktopErrorCode | undefined {
  if (!(failure instanceof Error)) return undefined;
  const code = (failure as Error & { code?: unknown }).code;
  return typeof code === "string" ? (code as DesktopErrorCode) : undefined;
}
