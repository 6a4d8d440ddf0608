import type { FunctionInvokeOptions } from "@supabase/supabase-js";
import { translate } from "@/platform/i18n/translator";
import { backendClient, currentAccessToken } from "./client";
import { messageOf } from "./network";
import { createTimingRecorder, type TimingRecorder } from "./timingRecorder";

/** A function's refusal: its {error} text, and the stable `code` it sent beside it, if any. */
export class FunctionCallError extends Error {
  constructor(
    message: string,
    readonly code: string | null,
  ) {
    super(message);
    this.name = "FunctionCallError";
  }
}

/**
 * Calls an edge function as the signed-in user. Failures throw a
 * `FunctionCallError` with the function's own {error} text when it sent one.
 */
export async function invokeWithSession<T = unknown>(name: string, body?: FunctionInvokeOptions["body"]): Promise<T> {
  const token = await currentAccessToken();
  if (!token) throw new Error(translate("errors.sessionExpired"));
  const { data, error } = await backendClient.functions.invoke(name, {
    body,
    headers: { Authorization: `Bearer ${token}` },
  });
  if (error) {
    const reply = await replyBody(error);
    const code = isRecord(reply) && typeof reply.code === "string" ? reply.code : null;
    throw new FunctionCallError(sessionAwareText(await functionErrorText(error)), code);
  }
  if (isRecord(data) && data.error) {
    throw new Error(sessionAwareText(typeof data.error === "string" ? data.error : ""));
  }
  return data as T;
}

/** A request to the "office-ai" function: an action plus its fields. */
export interface OfficeAiRequest {
  action: string;
  jobId?: string;
  id?: string;
  [field: string]: unknown;
}

/** Calls "office-ai", recording the round trip and the server's own timings. */
export async function invokeOfficeAi<T = unknown>(request: OfficeAiRequest, signal?: AbortSignal): Promise<T> {
  const timing = createTimingRecorder(request.jobId || request.id || "background", "api");
  const startedAt = performance.now();
  const { data, error } = await backendClient.functions.invoke("office-ai", { body: request, signal });
  const roundTripMs = performance.now() - startedAt;
  const reply = error ? await replyBody(error) : data;
  recordReplyTimings(timing, request.action, roundTripMs, reply);
  if (error) {
    timing.finish("failed");
    const text = isRecord(reply) && typeof reply.error === "string" ? reply.error : "";
    throw new Error(text || translate("errors.officeAiUnavailable"));
  }
  timing.finish("completed");
  return data as T;
}

function recordReplyTimings(timing: TimingRecorder, action: string, roundTripMs: number, reply: unknown) {
  timing.duration(`${action}RoundTripMs`, roundTripMs);
  const serverTimings = isRecord(reply) && isRecord(reply._timing) ? reply._timing : {};
  for (const [name, value] of Object.entries(serverTimings)) {
    if (typeof value === "number" && Number.isFinite(value)) timing.duration(`server_${name}`, value);
  }
  if (typeof serverTimings.serverTotalMs === "number") {
    timing.duration("outsideHandlerMs", Math.max(0, roundTripMs - serverTimings.serverTotalMs));
  }
}

// The text of a failed call: the reply's {error}, else one found in the
// error's message (as JSON, or as a quoted "error" value), else the message.
async function functionErrorText(error: unknown): Promise<string> {
  const reply = await replyBody(error);
  if (isRecord(reply) && typeof reply.error === "string") return reply.error;
  const message = messageOf(error);
  return errorOfJson(message) ?? quotedErrorValue(message) ?? message;
}

/** The JSON body of a function's error reply, when the error carries the reply. */
async function replyBody(error: unknown): Promise<unknown> {
  const context = isRecord(error) ? error.context : undefined;
  if (!(context instanceof Response)) return undefined;
  try {
    return await context.clone().json();
  } catch {
    return undefined;
  }
}

function errorOfJson(text: string): string | undefined {
  try {
    const parsed: unknown = JSON.parse(text);
    return isRecord(parsed) && typeof parsed.error === "string" ? parsed.error : undefined;
  } catch {
    return undefined;
  }
}

function quotedErrorValue(text: string): string | undefined {
  const match = /"error"\s*:\s*"((?:[^"\\]|\\.)*)"/.exec(text);
  if (!match) return undefined;
  try {
    return JSON.parse(`"${match[1]}"`) as string;
  } catch {
    return match[1];
  }
}

function sessionAwareText(text: string): string {
  if (text.includes("Non autorizzato")) return translate("errors.sessionExpired");
  return text.trim() === "" ? translate("errors.operationFailed") : text;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}
