import { callOfficeRpc, OfficeRpcError } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isStaleWriteCode, taskErrorKey } from "../model/errorCodes";

/**
 * Calls a task procedure. A refusal with a known code is shown in the
 * user's language; the code stays on the error for callers to branch on.
 */
export async function callTaskRpc<T = unknown>(name: string, args: Record<string, unknown>): Promise<T> {
  try {
    return await callOfficeRpc<T>(name, args);
  } catch (failure) {
    if (!(failure instanceof OfficeRpcError)) throw failure;
    const key = taskErrorKey(failure.code);
    throw key ? new OfficeRpcError(translate(key), failure.code) : failure;
  }
}

/** True when a guarded write lost to a newer change; the view reloads and lets the user act again. */
export function isStaleWriteError(error: unknown): boolean {
  return error instanceof OfficeRpcError && isStaleWriteCode(error.code);
}
