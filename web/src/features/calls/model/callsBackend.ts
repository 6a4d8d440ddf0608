// The backend operations of direct calls.
import type { SupabaseClient } from "@supabase/supabase-js";
import { endDirectCallOnExit } from "@/platform/backend/rawRest";
import type { CallPeer, CallsBackend, StartResult } from "./callsController";

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export function backendCalls(client: SupabaseClient, accountId: string | null): CallsBackend {
  return {
    async start(calleeId): Promise<StartResult> {
      const { data, error } = await client.rpc("start_direct_call", {
        p_callee_id: calleeId,
        p_proximity: false,
        p_account_id: accountId,
      });
      if (error || !isObject(data)) return { ok: false, code: "failed" };
      if (data.ok === true && isObject(data.call)) return { ok: true, call: data.call as never };
      return { ok: false, code: typeof data.code === "string" ? data.code : "failed" };
    },
    async accept(callId) {
      const { data, error } = await client.rpc("respond_direct_call", { p_call_id: callId, p_action: "accept" });
      return !error && isObject(data) && data.ok === true;
    },
    async reject(callId) {
      await client.rpc("respond_direct_call", { p_call_id: callId, p_action: "reject" });
    },
    async end(callId, status) {
      await client.rpc("end_direct_call", { p_call_id: callId, p_status: status });
    },
    async profile(userId): Promise<CallPeer> {
      const { data } = await client
        .from("profiles")
        .select("id, full_name, email, avatar")
        .eq("id", userId)
        .maybeSingle();
      const row: Record<string, unknown> = isObject(data) ? data : {};
      const fullName = typeof row.full_name === "string" ? row.full_name.trim() : "";
      const email = typeof row.email === "string" ? row.email : "";
      return {
        id: userId,
        name: fullName || email || userId,
        avatar: typeof row.avatar === "string" ? row.avatar : null,
        email,
      };
    },
    async heartbeat(callIds, roomId, relayedCallIds) {
      await client.rpc("call_heartbeat", {
        p_call_ids: callIds,
        p_room_id: roomId,
        p_relayed_call_ids: relayedCallIds,
      });
    },
  };
}

export const endCallOnExit = (callId: string) => void endDirectCallOnExit(callId);
