// Group call rooms in the backend: their procedures, their rows and the
// realtime subscription that brings every change to the controller.
import type { SupabaseClient } from "@supabase/supabase-js";
import { followCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";

export interface GroupRoomRecord {
  id: string;
  zoneKey: string | null;
  fromCallId: string | null;
  status: "active" | "ended";
}

export type ParticipantStatus = "invited" | "joined" | "left" | "declined";

export interface RoomTrack {
  trackName: string;
  kind: "audio" | "video";
  mid?: string;
}

export interface ParticipantRow {
  roomId: string;
  userId: string;
  status: ParticipantStatus;
  invitedBy: string | null;
  autoJoin: boolean;
  sfuSessionId: string | null;
  tracks: RoomTrack[];
  presenting: boolean;
  micEnabled: boolean;
}

export type RoomResult = { ok: true; room: GroupRoomRecord } | { ok: false; code: string };

export interface GroupCallsBackend {
  create(userIds: string[], fromCallId: string | null): Promise<RoomResult>;
  invite(roomId: string, userId: string): Promise<RoomResult>;
  respond(roomId: string, action: "join" | "decline"): Promise<RoomResult>;
  leave(roomId: string, userId: string | null): Promise<void>;
  setPresenting(roomId: string, presenting: boolean): Promise<void>;
  setMic(roomId: string, enabled: boolean): Promise<void>;
  roster(roomId: string): Promise<ParticipantRow[]>;
  room(roomId: string): Promise<GroupRoomRecord | null>;
  /** The user's own rows that are invitations still open. */
  invitations(): Promise<ParticipantRow[]>;
  /** `missed` hears whenever participant or room changes may have come with no event. */
  subscribe(
    onParticipant: (row: ParticipantRow) => void,
    onRoom: (room: GroupRoomRecord) => void,
    missed: () => void,
  ): Promise<() => void>;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

const STATUSES: readonly ParticipantStatus[] = ["invited", "joined", "left", "declined"];

export function parseRoom(value: unknown): GroupRoomRecord | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    zoneKey: typeof value.zone_key === "string" ? value.zone_key : null,
    fromCallId: typeof value.from_call_id === "string" ? value.from_call_id : null,
    status: value.status === "ended" ? "ended" : "active",
  };
}

export function parseParticipant(value: unknown): ParticipantRow | null {
  if (!isObject(value) || typeof value.room_id !== "string" || typeof value.user_id !== "string") return null;
  if (!STATUSES.includes(value.status as ParticipantStatus)) return null;
  const tracks = Array.isArray(value.tracks)
    ? value.tracks.flatMap((track): RoomTrack[] => {
        if (!isObject(track) || typeof track.trackName !== "string") return [];
        if (track.kind !== "audio" && track.kind !== "video") return [];
        return [
          {
            trackName: track.trackName,
            kind: track.kind,
            ...(typeof track.mid === "string" ? { mid: track.mid } : {}),
          },
        ];
      })
    : [];
  return {
    roomId: value.room_id,
    userId: value.user_id,
    status: value.status as ParticipantStatus,
    invitedBy: typeof value.invited_by === "string" ? value.invited_by : null,
    autoJoin: value.auto_join === true,
    sfuSessionId: typeof value.sfu_session_id === "string" ? value.sfu_session_id : null,
    tracks,
    presenting: value.presenting === true,
    micEnabled: value.mic_enabled === true,
  };
}

function roomResult(data: unknown, error: unknown): RoomResult {
  if (error || !isObject(data)) return { ok: false, code: "failed" };
  const room = data.ok === true ? parseRoom(data.room) : null;
  if (room) return { ok: true, room };
  return { ok: false, code: typeof data.code === "string" ? data.code : "failed" };
}

const ROSTER_COLUMNS =
  "room_id, user_id, status, invited_by, auto_join, sfu_session_id, tracks, presenting, mic_enabled";

export function backendGroupCalls(client: SupabaseClient, userId: string, accountId: string | null): GroupCallsBackend {
  return {
    async create(userIds, fromCallId) {
      const { data, error } = await client.rpc("create_group_call", {
        p_user_ids: userIds,
        p_from_call_id: fromCallId,
        p_account_id: accountId,
      });
      return roomResult(data, error);
    },
    async invite(roomId, invitee) {
      const { data, error } = await client.rpc("invite_to_group_call", { p_room_id: roomId, p_user_id: invitee });
      return roomResult(data, error);
    },
    async respond(roomId, action) {
      const { data, error } = await client.rpc("respond_group_call", { p_room_id: roomId, p_action: action });
      return roomResult(data, error);
    },
    async leave(roomId, target) {
      await client.rpc("leave_group_call", { p_room_id: roomId, p_user_id: target });
    },
    async setPresenting(roomId, presenting) {
      await client.rpc("set_group_call_presenting", { p_room_id: roomId, p_presenting: presenting });
    },
    async setMic(roomId, enabled) {
      await client
        .from("call_room_participants")
        .update({ mic_enabled: enabled })
        .eq("room_id", roomId)
        .eq("user_id", userId);
    },
    async roster(roomId) {
      const { data, error } = await client.from("call_room_participants").select(ROSTER_COLUMNS).eq("room_id", roomId);
      if (error) throw error;
      return (data ?? []).flatMap((row) => parseParticipant(row) ?? []);
    },
    async room(roomId) {
      const { data, error } = await client
        .from("call_rooms")
        .select("id, zone_key, from_call_id, status")
        .eq("id", roomId)
        .maybeSingle();
      if (error) throw error;
      return parseRoom(data);
    },
    async invitations() {
      const { data, error } = await client
        .from("call_room_participants")
        .select(ROSTER_COLUMNS)
        .eq("user_id", userId)
        .eq("status", "invited");
      if (error) throw error;
      return (data ?? []).flatMap((row) => parseParticipant(row) ?? []);
    },
    subscribe(onParticipant, onRoom, missed) {
      const channel = createUniqueChannel(`group-calls:${userId}`, client)
        .on("postgres_changes", { event: "*", schema: "public", table: "call_room_participants" }, (change) => {
          const row = parseParticipant(change.eventType === "DELETE" ? change.old : change.new);
          if (row) onParticipant(row);
        })
        .on("postgres_changes", { event: "UPDATE", schema: "public", table: "call_rooms" }, (change) => {
          const room = parseRoom(change.new);
          if (room) onRoom(room);
        });
      // Kept until disposed: the realtime client joins again after a failed join or a cut.
      followCatchingUp(channel, missed, (status) => console.info(`Group call changes: ${status}`));
      return Promise.resolve(() => void client.removeChannel(channel));
    },
  };
}
