// The office structure and the room records the backend answers.
import type { PersonStatus } from "@/features/presence";

export type AccessMode = "account" | "teams";
export type OfficeSpace = {
  id: string;
  name: string;
  description: string | null;
  access_mode: AccessMode;
  team_ids: string[];
  manager_team_ids: string[];
  can_manage: boolean;
};
export type RoomKind = "work" | "meeting" | "common";
export type OfficeRoom = {
  id: string;
  space_id: string;
  name: string;
  description: string | null;
  kind: RoomKind;
  access_mode: "inherit" | "teams";
  team_ids: string[];
  manager_team_ids: string[];
  associated_team_ids: string[];
  guest_access_enabled: boolean;
  private_presence: boolean;
  archived_at: string | null;
  can_enter: boolean;
  can_curate: boolean;
  can_manage: boolean;
  is_guest: boolean;
};
export type OfficeTeam = {
  id: string;
  name: string;
  description: string | null;
  members: Array<{ user_id: string; role: "member" | "admin" | "owner" }>;
  agent_ids: string[];
  can_manage: boolean;
  can_own: boolean;
};
export type IsometricLayout = {
  room_id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  revision: number;
};
export type OfficeStructure = {
  account_id: string;
  is_admin: boolean;
  spaces: OfficeSpace[];
  rooms: OfficeRoom[];
  teams: OfficeTeam[];
  grid_layouts: Array<{ room_id: string; sort_order: number; width: number; height: number; revision: number }>;
  isometric_layouts: IsometricLayout[];
  people: Array<{ id: string; name: string }>;
  agents: Array<{ id: string; name: string }>;
};

export type PresentationDocument = {
  room_id: string | null;
  space_id: string | null;
  kind: string;
  value: unknown;
  revision: number;
};

export type RoomParticipant = {
  user_id: string;
  name: string;
  session_id: string;
  zone_id: string | null;
  seat_id: string | null;
  in_call: boolean;
  /** The zone whose call the person is in, and that call's media: the attempt id and the published tracks. */
  call_zone?: string | null;
  mic_enabled?: boolean;
  camera_enabled?: boolean;
  screen_sharing?: boolean;
  media_id?: string | null;
  tracks?: Array<{ trackName: string; kind: "audio" | "video"; mid?: string }>;
};
export type RoomMessage = { id: string; sender_name: string; body: string; created_at: string };
export type RoomCollaboration = {
  session: { id: string; room_id: string; seat_id: string | null } | null;
  participants: RoomParticipant[];
  messages: RoomMessage[];
};

export type EntryRequest = {
  id: string;
  user_id: string;
  name: string;
  room_id: string;
  room_name: string;
  status: "pending" | "approved" | "denied";
  can_approve: boolean;
};
export type RosterEntry = {
  user_id: string;
  room_id: string;
  seat_id: string | null;
  status: PersonStatus | string;
  name: string;
  avatar: string | null;
  email?: string | null;
};
export type SeatPreference = { user_id: string; room_id: string; seat_id: string };
