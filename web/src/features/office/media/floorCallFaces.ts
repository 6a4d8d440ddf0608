// Who on the floor is in a call of the room the user is in, and whose live
// camera stands in for their picture: the user's own camera while the room
// media is on, another person's remote camera while their camera is on.
import type { NativeMediaStream, NativeMediaTrack } from "@/features/calls";
import type { RoomParticipant } from "../runtime/officeTypes";
import type { RoomMediaView } from "./useRoomMedia";

export type CallFace = { video: NativeMediaTrack | null };

/** The stream's video track that is live and switched on. */
export function shownVideo(stream: NativeMediaStream | null | undefined): NativeMediaTrack | null {
  return stream?.getVideoTracks().find((track) => track.readyState === "live" && track.enabled) ?? null;
}

/** The people in a call of the room (by user id), with the camera to show for each. */
export function floorCallFaces(
  rows: readonly RoomParticipant[],
  own: { userId: string; sessionId: string | null },
  media: Pick<RoomMediaView, "active" | "camera" | "local" | "remote">,
): Map<string, CallFace> {
  const faces = new Map<string, CallFace>();
  for (const row of rows) {
    if (!row.in_call || row.user_id === own.userId || row.session_id === own.sessionId) continue;
    faces.set(row.user_id, { video: row.camera_enabled ? shownVideo(media.remote.get(row.user_id)) : null });
  }
  if (media.active) faces.set(own.userId, { video: media.camera ? shownVideo(media.local) : null });
  return faces;
}
