import { translate } from "@/platform/i18n/translator";
import { backendConfig, currentAccessToken } from "./client";

// Remote procedure calls sent with the browser's fetch rather than the
// client: those that must still leave while the page closes (keepalive), and
// those whose caller sets the request's priority.

function rpcUrl(name: string): string {
  return `${backendConfig.url}/rest/v1/rpc/${encodeURIComponent(name)}`;
}

function rpcHeaders(token: string): Record<string, string> {
  return {
    "Content-Type": "application/json",
    apikey: backendConfig.publishableKey,
    Authorization: `Bearer ${token}`,
  };
}

/** Sends a procedure call that outlives the page; skipped without a session, failures ignored. */
export async function sendKeepaliveRpc(name: string, args: Record<string, unknown>): Promise<void> {
  try {
    const token = await currentAccessToken();
    if (!token) return;
    await fetch(rpcUrl(name), {
      method: "POST",
      headers: rpcHeaders(token),
      body: JSON.stringify(args),
      keepalive: true,
    });
  } catch {
    // The page is going away; nobody is left to tell.
  }
}

/** The window closes during a direct call. */
export function endDirectCallOnExit(callId: string): Promise<void> {
  return sendKeepaliveRpc("end_direct_call", { p_call_id: callId, p_status: "ended" });
}

/** The window closes during a group call. */
export function leaveGroupCallOnExit(roomId: string): Promise<void> {
  return sendKeepaliveRpc("leave_group_call", { p_room_id: roomId, p_user_id: null });
}

/** The page is hidden for good (not kept in the back-forward cache). */
export function leaveAppPresenceOnExit(presence: {
  accountId: string;
  sessionId: string;
  joinNonce: string;
}): Promise<void> {
  return sendKeepaliveRpc("leave_app_presence", {
    p_account_id: presence.accountId,
    p_session_id: presence.sessionId,
    p_join_nonce: presence.joinNonce,
  });
}

/** The page of a computer serving as a desktop runner exits. */
export function releaseDesktopRunnerOnExit(deviceId: string): Promise<void> {
  return sendKeepaliveRpc("release_desktop_runner", { p_device_id: deviceId });
}

/**
 * Calls a procedure with the caller's abort signal and fetch priority and
 * returns its JSON answer; a refusal throws the backend's message.
 */
export async function fetchRpcWithPriority<T = unknown>(
  name: string,
  args: Record<string, unknown>,
  options: { signal?: AbortSignal; priority?: RequestPriority } = {},
): Promise<T> {
  const token = await currentAccessToken();
  if (!token) throw new Error(translate("errors.sessionExpiredShort"));
  const response = await fetch(rpcUrl(name), {
    method: "POST",
    headers: rpcHeaders(token),
    body: JSON.stringify(args),
    signal: options.signal,
    priority: options.priority,
  });
  if (!response.ok) throw new Error((await refusalMessage(response)) || response.statusText);
  return (await response.json()) as T;
}

async function refusalMessage(response: Response): Promise<string> {
  try {
    const body: unknown = await response.json();
    const message = (body as { message?: unknown } | null)?.message;
    return typeof message === "string" ? message : "";
  } catch {
    return "";
  }
}
