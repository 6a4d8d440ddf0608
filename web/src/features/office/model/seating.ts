// Who sits where: the deterministic assignment of people and agents to the
// seats of a room, the spread of several people on one seat, and the seat a
// user takes on arriving in a room.
import type { SeatPoint } from "./officeItems";

export type SeatedPerson = { id: string; kind: "human" | "agent" };
export type PlacedPerson<P extends SeatedPerson> = { person: P; seat: SeatPoint; x: number; y: number };

const DEFAULT_SHARED_CAPACITY = 5;

function byId<P extends SeatedPerson>(a: P, b: P): number {
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Humans and agents, each sorted by id, taken alternately. */
export function interleavePeople<P extends SeatedPerson>(people: readonly P[]): P[] {
  const humans = people.filter((person) => person.kind === "human").sort(byId);
  const agents = people.filter((person) => person.kind === "agent").sort(byId);
  const ordered: P[] = [];
  for (let index = 0; index < Math.max(humans.length, agents.length); index += 1) {
    if (humans[index]) ordered.push(humans[index]);
    if (agents[index]) ordered.push(agents[index]);
  }
  return ordered;
}

/** Where the i-th of n people on one seat sits, relative to the seat point. */
export function seatCrowdOffset(index: number, count: number): { dx: number; dy: number } {
  if (count <= 1) return { dx: 0, dy: 0 };
  if (count <= 10) {
    const spacing = Math.min(38, 220 / (count - 1));
    return { dx: (index - (count - 1) / 2) * spacing, dy: index % 2 === 1 ? 16 : 0 };
  }
  const columns = Math.ceil(Math.sqrt(count));
  const column = index % columns;
  const row = Math.floor(index / columns);
  return { dx: (column - (columns - 1) / 2) * 34, dy: row * 24 };
}

export type AssignOptions<P extends SeatedPerson> = {
  seats: readonly SeatPoint[];
  reserved?: readonly P[];
  preferredSeats?: Readonly<Record<string, string>>;
};

/** Seats for the people: preferred seats first, then free seats in order, shared seats by load. */
export function assignSeats<P extends SeatedPerson>(
  people: readonly P[],
  { seats, reserved = [], preferredSeats = {} }: AssignOptions<P>,
): { placed: PlacedPerson<P>[]; overflow: P[] } {
  const listed = new Set(people.map((person) => person.id));
  const ordered = interleavePeople([...people, ...reserved.filter((person) => !listed.has(person.id))]);
  const load = new Map<string, string[]>(seats.map((seat) => [seat.id, []]));
  const seatOf = new Map<string, SeatPoint>();
  const canTake = (seat: SeatPoint) => {
    const held = load.get(seat.id)!.length;
    return seat.shared ? held < (seat.capacity || DEFAULT_SHARED_CAPACITY) : held === 0;
  };
  const sit = (person: P, seat: SeatPoint) => {
    load.get(seat.id)!.push(person.id);
    seatOf.set(person.id, seat);
  };
  const seatById = new Map(seats.map((seat) => [seat.id, seat]));
  for (const kind of ["human", "agent"] as const)
    for (const person of ordered) {
      if (person.kind !== kind) continue;
      const preferred = seatById.get(preferredSeats[person.id] ?? "");
      if (preferred && canTake(preferred)) sit(person, preferred);
    }
  for (const person of ordered) {
    if (seatOf.has(person.id)) continue;
    const free = seats.find((seat) => !seat.shared && canTake(seat));
    if (free) {
      sit(person, free);
      continue;
    }
    let lightest: SeatPoint | null = null;
    for (const seat of seats)
      if (seat.shared && canTake(seat) && (!lightest || load.get(seat.id)!.length < load.get(lightest.id)!.length))
        lightest = seat;
    if (lightest) sit(person, lightest);
  }
  const placed: PlacedPerson<P>[] = [];
  const overflow: P[] = [];
  for (const person of people) {
    const seat = seatOf.get(person.id);
    if (!seat) {
      overflow.push(person);
      continue;
    }
    const together = [...load.get(seat.id)!].sort();
    const offset = seatCrowdOffset(together.indexOf(person.id), together.length);
    placed.push({ person, seat, x: seat.x + offset.dx, y: seat.y + offset.dy });
  }
  return { placed, overflow };
}

type CurrentSeats = Readonly<Record<string, string | null | undefined>>;

/** How many people other than the person (agents left out) sit on each seat. */
function othersBySeat(personId: string, currentSeats: CurrentSeats, isAgent: (id: string) => boolean) {
  const counts = new Map<string, number>();
  for (const [id, seatId] of Object.entries(currentSeats))
    if (seatId && id !== personId && !isAgent(id)) counts.set(seatId, (counts.get(seatId) ?? 0) + 1);
  return counts;
}

const filledBy = (seat: SeatPoint, others: number) =>
  seat.shared ? others >= (seat.capacity || DEFAULT_SHARED_CAPACITY) : others > 0;

/** Whether the seat counts as taken for the person: another human already fills it. */
export function seatTaken(
  seat: SeatPoint,
  personId: string,
  currentSeats: CurrentSeats,
  isAgent: (id: string) => boolean = () => false,
): boolean {
  return filledBy(seat, othersBySeat(personId, currentSeats, isAgent).get(seat.id) ?? 0);
}

/** The ids of the seats taken for the person, as `seatTaken` has them, counted in one pass over the people. */
export function takenSeatIds(
  seats: readonly SeatPoint[],
  personId: string,
  currentSeats: CurrentSeats,
  isAgent: (id: string) => boolean = () => false,
): Set<string> {
  const others = othersBySeat(personId, currentSeats, isAgent);
  return new Set(seats.filter((seat) => filledBy(seat, others.get(seat.id) ?? 0)).map((seat) => seat.id));
}

/** The seat a user takes on arriving: the preferred one when its item is free, else the first seat of a free item. */
export function pickAutoSeat(
  seats: readonly SeatPoint[],
  userId: string,
  preferredSeatId: string | null,
  currentSeats: Readonly<Record<string, string | null | undefined>>,
): SeatPoint | null {
  const itemOfSeat = new Map(seats.map((seat) => [seat.id, seat.itemId]));
  const occupiedItems = new Set(
    Object.entries(currentSeats)
      .filter(([id, seatId]) => id !== userId && seatId)
      .map(([, seatId]) => itemOfSeat.get(seatId!))
      .filter((itemId): itemId is string => !!itemId),
  );
  const preferred = seats.find((seat) => seat.id === preferredSeatId);
  if (preferred && !occupiedItems.has(preferred.itemId)) return preferred;
  return seats.find((seat) => !occupiedItems.has(seat.itemId)) ?? null;
}
