// The user's place in the call of the zone they sit at: joined through the
// backend when the zone's automatic call applies (once the backend holds the
// user's seat there), left again when the user moves away, the company
// leaves or the floor goes.
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { zoneCallTarget } from "../model/zoneCalls";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { Floor } from "./useFloor";

type ZoneRoom = { zoneKey: string; roomId: string };
type JoinReply = { ok: true; room: { id: string } } | { ok: false; code: string };

function leaveRoom(roomId: string) {
  void callOfficeRpc("leave_group_call", { p_room_id: roomId, p_user_id: null }).catch((failure) =>
    console.warn("Leaving the zone call failed", failure),
  );
}

/** The zone call the user is in, or null. */
export function useZoneCall(runtime: OfficeRuntime, floor: Floor, enabled: boolean): ZoneRoom | null {
  const sessionId = runtime.collaboration.sessionId;
  const roomId = floor.myRoomId;
  const target = useMemo(
    () =>
      enabled && sessionId && roomId
        ? zoneCallTarget(
            runtime.userId,
            floor.confirmedSeatId,
            floor.seatsByRoom.get(roomId) ?? [],
            floor.items,
            floor.currentSeats,
          )
        : null,
    [
      enabled,
      sessionId,
      roomId,
      runtime.userId,
      floor.confirmedSeatId,
      floor.seatsByRoom,
      floor.items,
      floor.currentSeats,
    ],
  );
  const [joined, setJoined] = useState<ZoneRoom | null>(null);
  const joinedRef = useRef<ZoneRoom | null>(null);
  const refused = useRef<string | null>(null);
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const wanted = target?.zoneKey ?? null;
  const capacity = target?.capacity ?? null;

  useEffect(() => {
    chain.current = chain.current.then(async () => {
      const current = joinedRef.current;
      if (current?.zoneKey === wanted) return;
      if (current) {
        joinedRef.current = null;
        setJoined(null);
        leaveRoom(current.roomId);
      }
      if (!wanted) {
        refused.current = null;
        return;
      }
      if (refused.current === wanted) return;
      try {
        const reply = await callOfficeRpc<JoinReply>("join_zone_call", {
          p_zone_key: wanted,
          ...(capacity && capacity > 0 ? { p_capacity: capacity } : {}),
        });
        if (reply?.ok) {
          joinedRef.current = { zoneKey: wanted, roomId: reply.room.id };
          setJoined(joinedRef.current);
          return;
        }
        refused.current = wanted;
        if (reply?.code === "full") toast.info(translate("office.zoneCallFull"));
      } catch (failure) {
        refused.current = wanted;
        console.warn("Joining the zone call failed", failure);
      }
    });
  }, [wanted, capacity]);

  useEffect(
    () => () => {
      void chain.current.then(() => {
        if (joinedRef.current) leaveRoom(joinedRef.current.roomId);
        joinedRef.current = null;
      });
    },
    [],
  );
  return joined;
}
