// Which zone call the user belongs in: the zone of the user's own seat, when
// it takes part in automatic calls and someone else sits there too.
import { seatCapacity, takesPartInAutoCalls, type OfficeItem, type SeatPoint } from "./officeItems";

export type ZoneCallTarget = { zoneKey: string; capacity: number };

export function zoneKeyOf(itemId: string): string {
  return `zone:${itemId}`;
}

export function zoneCallTarget(
  userId: string,
  mySeatId: string | null,
  seats: readonly SeatPoint[],
  items: readonly OfficeItem[],
  currentSeats: Readonly<Record<string, string | null | undefined>>,
): ZoneCallTarget | null {
  const mine = seats.find((seat) => seat.id === mySeatId);
  const item = mine ? items.find((candidate) => candidate.id === mine.itemId) : undefined;
  if (!mine || !item || !takesPartInAutoCalls(item)) return null;
  const zoneSeats = new Set(seats.filter((seat) => seat.itemId === item.id).map((seat) => seat.id));
  const company = Object.entries(currentSeats).some(
    ([id, seatId]) => id !== userId && !!seatId && zoneSeats.has(seatId),
  );
  return company ? { zoneKey: zoneKeyOf(item.id), capacity: Math.round(seatCapacity(item)) } : null;
}
