// The road of the compact widget's actions from a secondary window (the
// persona's, the office floor's) to the main window, where the agents run.
import { translate } from "@/platform/i18n/translator";
import { asError, emitToWindow, isDesktopApp, listenDesktop } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { isWorkspaceAction, type WorkspaceAction } from "../model/workspaceAction";

export const TASK_REQUEST_EVENT = "tobbin-task-request";
export const TASK_RESULT_EVENT = "tobbin-task-result";
export const MAIN_WINDOW = "main";
/** A main window that never answers (closed, reloading, stuck) must not leave the widget waiting for ever. */
export const RELAY_TIMEOUT_MS = 30_000;

export interface RelayIdentity {
  accountId: string;
  userId: string;
}

interface TaskRequest extends RelayIdentity {
  id: string;
  action: WorkspaceAction;
}

interface TaskResult {
  id: string;
  error?: string;
}

/** True in a desktop window other than the main one: its actions go to the main window. */
export function relaysToMainWindow(): boolean {
  return isDesktopApp() && shellGlobal()?.label !== MAIN_WINDOW;
}

/**
 * Sends the action to the main window and waits for its answer: an answer
 * with an error rejects with that text, and no answer within the time-out
 * rejects with a text of its own. The listener is gone however it ends.
 */
export async function relayWorkspaceAction(
  action: WorkspaceAction,
  who: RelayIdentity,
  timeoutMs = RELAY_TIMEOUT_MS,
): Promise<void> {
  const id = crypto.randomUUID();
  let settle!: { resolve(): void; reject(failure: Error): void };
  const answered = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  const unlisten = await listenDesktop<TaskResult>(TASK_RESULT_EVENT, ({ payload }) => {
    if (payload?.id !== id) return;
    if (payload.error) settle.reject(new Error(payload.error));
    else settle.resolve();
  });
  const timer = setTimeout(() => settle.reject(new Error(translate("widget.relayTimeout"))), timeoutMs);
  try {
    const request: TaskRequest = { id, accountId: who.accountId, userId: who.userId, action };
    await emitToWindow(MAIN_WINDOW, TASK_REQUEST_EVENT, request);
    await answered;
  } catch (failure) {
    throw asError(failure);
  } finally {
    clearTimeout(timer);
    unlisten();
  }
}

function failureMessage(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("widget.actionFailed");
}

/**
 * The main window's side: runs each relayed action for the account and
 * user signed in here, and answers the window that asked. A request for
 * another account or user is refused, never run. Resolves with the
 * function that stops listening.
 */
export function serveWorkspaceRequests(
  identity: () => RelayIdentity | null,
  run: (action: WorkspaceAction) => Promise<void>,
): Promise<() => void> {
  return listenDesktop<Partial<TaskRequest>>(TASK_REQUEST_EVENT, ({ payload, windowLabel }) => {
    const id = payload?.id;
    if (typeof id !== "string") return;
    const answer = (error?: string) =>
      void emitToWindow(windowLabel, TASK_RESULT_EVENT, error ? { id, error } : { id }).catch(() => undefined);
    const here = identity();
    if (!here || payload.accountId !== here.accountId || payload.userId !== here.userId)
      return answer(translate("widget.accountUnavailable"));
    if (!isWorkspaceAction(payload.action)) return answer(translate("widget.actionFailed"));
    run(payload.action).then(
      () => answer(),
      (failure: unknown) => answer(failureMessage(failure)),
    );
  });
}
