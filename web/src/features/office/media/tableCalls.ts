// The people at one's table who talk already: an invitation to join them,
// and a notice when someone joins the room's or one's own table's call.
import { useEffect, useRef } from "react";
import { notifyDesktop } from "@/features/notifications";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import type { RoomParticipant } from "../runtime/officeTypes";

/** The others seated in the zone who are in that zone's call. */
export function tableCallers(
  participants: readonly RoomParticipant[],
  userId: string,
  zoneId: string,
): RoomParticipant[] {
  return participants.filter(
    (row) => row.user_id !== userId && row.in_call && row.zone_id === zoneId && row.call_zone === zoneId,
  );
}

/** The set of (user, media id) pairs an invitation was shown for. */
function callersKey(callers: readonly RoomParticipant[]): string {
  return callers
    .map((row) => `${row.user_id}:${row.media_id ?? ""}`)
    .sort()
    .join(",");
}

export function useTableCallInvitation({
  sessionId,
  userId,
  zoneId,
  participants,
  blocked,
  join,
}: {
  sessionId: string | null;
  userId: string;
  /** The zone the user sits in, unless it is an arcade corner (which joins by itself). */
  zoneId: string | null;
  participants: readonly RoomParticipant[];
  /** In a call or joining one, in a direct call, or in a presentation. */
  blocked: boolean;
  join: () => void;
}): void {
  const seated =
    sessionId !== null &&
    zoneId !== null &&
    participants.some((row) => row.session_id === sessionId && row.user_id === userId && row.zone_id === zoneId);
  const callers = seated && zoneId && !blocked ? tableCallers(participants, userId, zoneId) : [];
  const id = `office-table-call:${sessionId}:${zoneId}`;
  const key = callers.length > 0 ? `${id}|${callersKey(callers)}` : null;
  const names = callers.map((row) => row.name).join(", ");
  const latest = useRef({ key, join });
  latest.current = { key, join };

  useEffect(() => {
    if (!key) return;
    toast.info(translate("roomCall.tableCallTitle"), {
      id,
      duration: Infinity,
      description: translate("roomCall.tableCallInvite", { names }),
      action: {
        label: translate("roomCall.joinTable"),
        // The conditions may have ended while the invitation was open.
        onClick: () => {
          if (latest.current.key !== null && latest.current.key.startsWith(`${id}|`)) latest.current.join();
        },
      },
    });
    // A new set of callers updates the same toast; it goes when nobody is left to join.
    return () => {
      if (latest.current.key === null) toast.dismiss(id);
    };
    // Shown again only when the people or their calls change.
  }, [key]);
  useEffect(() => () => void toast.dismiss(id), [id]);
}

export function useJoinNotifications({
  sessionId,
  userId,
  zoneId,
  participants,
}: {
  sessionId: string | null;
  userId: string;
  zoneId: string | null;
  participants: readonly RoomParticipant[];
}): void {
  const seen = useRef<{ sessionId: string | null; inCall: Set<string> } | null>(null);
  useEffect(() => {
    const inCall = new Set(participants.filter((row) => row.in_call).map((row) => row.user_id));
    const before = seen.current;
    seen.current = { sessionId, inCall };
    if (!sessionId || !before || before.sessionId !== sessionId) return;
    for (const row of participants) {
      if (!row.in_call || row.user_id === userId || before.inCall.has(row.user_id)) continue;
      const wholeRoom = (row.call_zone ?? null) === null;
      if (!wholeRoom && row.call_zone !== zoneId) continue;
      const title = translate("users.officeParticipantJoinedCall");
      const body = translate(
        wholeRoom ? "users.officeParticipantJoinedRoomCall" : "users.officeParticipantJoinedTableCall",
        { name: row.name },
      );
      toast(title, { description: body });
      notifyDesktop({ title, body }).catch((failure: unknown) => console.warn("Room call notification:", failure));
    }
  }, [participants, sessionId, userId, zoneId]);
}
