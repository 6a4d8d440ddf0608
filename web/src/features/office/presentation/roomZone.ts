// The zone a person sits in inside a room and, for a presentation zone, who
// presents (the one on its first seat) and who watches (everybody else there).
import { presentationZoneKey, type PresentationRole, type StoredPresentationStage } from "@/features/calls";
import type { OfficeItem } from "../model/officeItems";
import type { RoomParticipant } from "../runtime/officeTypes";

export interface RoomZone {
  zoneId: string | null;
  zoneType: string | null;
  zoneKey: string | null;
  role: PresentationRole | null;
  presenterId: string | null;
}

export const NO_ZONE: RoomZone = { zoneId: null, zoneType: null, zoneKey: null, role: null, presenterId: null };

/** The presenter's seat: the zone item's first seat, else the zone id and ":0". */
export function presenterSeat(item: Pick<OfficeItem, "id" | "seats">): string {
  return item.seats?.[0]?.id ?? `${item.id}:0`;
}

export function roomZone(
  items: readonly OfficeItem[] | null,
  participants: readonly RoomParticipant[],
  userId: string,
): RoomZone {
  const own = participants.find((row) => row.user_id === userId);
  const zoneId = own?.zone_id ?? null;
  if (!zoneId) return NO_ZONE;
  const item = items?.find((candidate) => candidate.id === zoneId) ?? null;
  const zoneType = item?.type ?? null;
  if (!item || item.type !== "presentation") return { ...NO_ZONE, zoneId, zoneType };
  const seat = presenterSeat(item);
  const presenter = participants.find((row) => row.zone_id === zoneId && row.seat_id === seat) ?? null;
  return {
    zoneId,
    zoneType,
    zoneKey: presentationZoneKey(zoneId),
    role: presenter?.user_id === userId ? "presenter" : "viewer",
    presenterId: presenter?.user_id ?? null,
  };
}

/** Runs only while stored as started by the one seated on the presenter's seat. */
export function effectiveStarted(stage: StoredPresentationStage, seatedPresenterId: string | null): boolean {
  return stage.started && seatedPresenterId !== null && stage.presenterId === seatedPresenterId;
}
