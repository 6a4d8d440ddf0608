import { callRpcWithTexts, OfficeRpcError } from "@/platform/backend";
import { isStaleWriteCode, TASK_ERROR_KEYS } from "../model/errorCodes";

/** Calls a task procedure; a refusal with a known code is shown in the user's language. */
export function callTaskRpc<T = unknown>(name: string, args: Record<string, unknown>): Promise<T> {
  return callRpcWithTexts<T>(name, args, TASK_ERROR_KEYS);
}

/** True when a guarded write lost to a newer change; the view reloads and lets the user act again. */
export function isStaleWriteError(error: unknown): boolean {
  return error instanceof OfficeRpcError && isStaleWriteCode(error.code);
}
