// The user's place in the call of the zone they sit at: taken when the zone's
// automatic call applies (once the backend holds the user's seat there, and,
// in the desktop application, once the room media can join it), with the
// room media joining audio only; given up when the user moves away, the
// company leaves, the call is left, a direct call takes the user, or the floor
// goes.
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { zoneCallTarget } from "../model/zoneCalls";
import { ZoneCallPlace, type ZoneJoinReply, type ZoneRoom } from "../media/zoneCallPlace";
import { useDirectActive } from "../media/useRoomCalls";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { Floor } from "./useFloor";

/** The zone call the user is in, or null. */
export function useZoneCall(runtime: OfficeRuntime, floor: Floor, enabled: boolean): ZoneRoom | null {
  // The session wherever it is: looking round another room keeps the user's seat, and so the call.
  const sessionId = runtime.collaboration.session?.id ?? null;
  const roomId = floor.myRoomId;
  const media = runtime.media;
  const mediaReady = !media.supported || media.joinAvailable;
  // A direct or group call has the user meanwhile: the place is given up, and taken again after it.
  const directActive = useDirectActive();
  const target = useMemo(
    () =>
      enabled && sessionId && roomId && mediaReady && !directActive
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
      mediaReady,
      directActive,
      runtime.userId,
      floor.confirmedSeatId,
      floor.seatsByRoom,
      floor.items,
      floor.currentSeats,
    ],
  );
  const latestMedia = useRef(media);
  latestMedia.current = media;
  const [joined, setJoined] = useState<ZoneRoom | null>(null);
  const place = useMemo(
    () =>
      new ZoneCallPlace({
        joinPlace: (zoneKey, capacity) =>
          callOfficeRpc<ZoneJoinReply>("join_zone_call", {
            p_zone_key: zoneKey,
            ...(capacity !== null ? { p_capacity: capacity } : {}),
          }),
        leavePlace: (callRoomId) =>
          void callOfficeRpc("leave_group_call", { p_room_id: callRoomId, p_user_id: null }).catch((failure) =>
            console.warn("Leaving the zone call failed", failure),
          ),
        mediaSupported: () => latestMedia.current.supported,
        mediaOn: () => latestMedia.current.controller.current.active || latestMedia.current.controller.current.busy,
        joinMedia: () => latestMedia.current.join(false, "zone"),
        leaveMedia: () => latestMedia.current.leave(),
        full: () => toast.info(translate("office.zoneCallFull")),
        changed: setJoined,
        log: (message, failure) => console.warn(message, failure),
      }),
    [],
  );

  const zoneKey = target?.zoneKey ?? null;
  const capacity = target?.capacity ?? 0;
  useEffect(() => {
    void place.want(zoneKey ? { zoneKey, capacity } : null);
  }, [place, zoneKey, capacity]);

  // Media that was on and is no longer (left, failed) gives the place up.
  const mediaOn = media.active || media.busy;
  const wasOn = useRef(false);
  useEffect(() => {
    if (wasOn.current && !mediaOn) void place.mediaEnded();
    wasOn.current = mediaOn;
  }, [place, mediaOn]);

  useEffect(() => () => void place.stop(), [place]);
  return joined;
}
