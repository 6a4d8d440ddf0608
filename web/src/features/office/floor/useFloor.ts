// What the live floor stands on: the rooms of the current space at their
// placements, their furniture in plan coordinates, their seats, and who sits
// where, with the user's own move to a seat.
import { useCallback, useMemo, useRef, useState } from "react";
import type { PersonStatus } from "@/features/presence";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import {
  interleaveRoomSeats,
  parseOfficeItems,
  zoneStatusOf,
  type OfficeItem,
  type SeatPoint,
} from "../model/officeItems";
import { readAppearance } from "../model/roomAppearance";
import type { FloorRoom } from "../model/roomGeometry";
import { createFurnitureSaver } from "../model/furnitureSaves";
import { agentsByRoom } from "../model/floorAgents";
import { assignSeats, type SeatedPerson } from "../model/seating";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { RosterEntry } from "../runtime/officeTypes";
import { useFloorAgents, type WorkingMember } from "./useFloorAgents";

export type FloorRoomView = FloorRoom & {
  name: string;
  floorColor: string;
  wallColor: string;
  presenceStatus: PersonStatus;
  canCurate: boolean;
};
export type FloorPerson = {
  id: string;
  kind: "human" | "agent";
  name: string;
  email: string | null;
  avatar: string | null;
  status: string;
  roomId: string;
  seat: SeatPoint | null;
  x: number;
  y: number;
  self: boolean;
  /** The running task the person or agent works on. */
  working: WorkingMember | null;
};

export type Floor = {
  gate: { loading: boolean; error: string | null; missing: string[] };
  rooms: FloorRoomView[];
  items: OfficeItem[];
  seatsByRoom: Map<string, SeatPoint[]>;
  people: FloorPerson[];
  /** The user, when in a room without a seat there. */
  standing: FloorPerson[];
  /** The others of each room without a seat there: humans who have not sat down, agents left without a seat. */
  overflow: FloorPerson[];
  currentSeats: Record<string, string | null>;
  mySeatId: string | null;
  /** The user's seat as the backend has it, without a move still being saved. */
  confirmedSeatId: string | null;
  myRoomId: string | null;
  setMySeat: (seatId: string, roomId: string) => Promise<boolean>;
  /** Saves the full item list of the floor; rooms the user may not curate keep theirs. */
  commitItems: (items: OfficeItem[]) => Promise<boolean>;
};

const samePerson = (a: FloorPerson, b: FloorPerson) =>
  (Object.keys(a) as Array<keyof FloorPerson>).every((key) => a[key] === b[key]);

/** The new list with each person equal to one of the previous list replaced by that previous object. */
function keepUnchanged(previous: FloorPerson[], next: FloorPerson[]): FloorPerson[] {
  const before = new Map(previous.map((person) => [person.id, person]));
  return next.map((person) => {
    const old = before.get(person.id);
    return old && samePerson(old, person) ? old : person;
  });
}

function placementRooms(runtime: OfficeRuntime): FloorRoomView[] {
  return runtime.rooms.map((room, index) => {
    const layout = runtime.data.isometric_layouts.find((entry) => entry.room_id === room.id);
    const look = readAppearance(runtime.document(room.id, "appearance")?.value, room.kind);
    return {
      id: room.id,
      name: room.name,
      x: layout?.x ?? index * 700,
      y: layout?.y ?? 0,
      w: layout?.width ?? 600,
      h: layout?.height ?? 500,
      icon: look.icon,
      wallArtwork: look.wallArtwork,
      floorColor: look.floorColor,
      wallColor: look.wallColor,
      presenceStatus: look.presenceStatus,
      canCurate: room.can_curate,
    };
  });
}

export function useFloor(runtime: OfficeRuntime): Floor {
  const rooms = useMemo(() => placementRooms(runtime), [runtime.rooms, runtime.data, runtime.presentation]);
  const { missing, invalid } = useMemo(() => {
    const absent: string[] = [];
    let broken = false;
    for (const room of rooms) {
      const doc = runtime.document(room.id, "furniture");
      if (!doc) absent.push(room.name);
      else if (!parseOfficeItems(doc.value)) broken = true;
    }
    return { missing: absent, invalid: broken };
  }, [rooms, runtime.presentation]);

  // Furniture as shown: each room's stored items at its placement, or the optimistic ones of a save under way.
  const latest = useRef({ rooms, runtime });
  latest.current = { rooms, runtime };
  const [saves, setSaves] = useState(0);
  const saver = useMemo(
    () =>
      createFurnitureSaver({
        rooms: () =>
          latest.current.rooms.map((room) => ({ id: room.id, x: room.x, y: room.y, canCurate: room.canCurate })),
        stored: (roomId) => {
          const doc = latest.current.runtime.document(roomId, "furniture");
          const items = doc ? parseOfficeItems(doc.value) : null;
          return doc && items ? { items, revision: doc.revision } : null;
        },
        saveOne: (entry) => latest.current.runtime.save(entry.room_id, "furniture", entry.value, true, entry.revision),
        saveMany: async (entries) => {
          try {
            await callOfficeRpc("office_save_furniture_rooms", { p_entries: entries });
          } finally {
            await latest.current.runtime.reload();
          }
        },
        onChange: () => setSaves((count) => count + 1),
        onError: (message) => toast.error(message),
      }),
    [],
  );
  const items = useMemo(() => saver.shownItems(), [saver, rooms, runtime.presentation, saves]);

  const seatsByRoom = useMemo(() => {
    const map = new Map<string, SeatPoint[]>();
    for (const room of rooms) map.set(room.id, interleaveRoomSeats(items.filter((item) => item.teamId === room.id)));
    return map;
  }, [rooms, items]);

  const [pendingMove, setPendingMove] = useState<{ version: number; roomId: string; seatId: string } | null>(null);
  const version = useRef(0);
  const queue = useRef<Promise<unknown>>(Promise.resolve());

  const { userId, collaboration, roster } = runtime;
  const sessionRoom = collaboration.occupiedRoomId;
  const ownParticipant = collaboration.activeSnapshot?.participants.find((entry) => entry.user_id === userId);
  const myRoomId = pendingMove?.roomId ?? sessionRoom ?? null;
  const confirmedSeatId = sessionRoom ? (ownParticipant?.seat_id ?? null) : null;
  const mySeatId = pendingMove?.seatId ?? confirmedSeatId;

  const currentSeats = useMemo(() => {
    const seats: Record<string, string | null> = {};
    for (const entry of roster) if (entry.user_id !== userId) seats[entry.user_id] = entry.seat_id;
    seats[userId] = mySeatId;
    return seats;
  }, [roster, userId, mySeatId]);

  const isUnavailable = useCallback(
    (id: string) => roster.some((entry) => entry.user_id === id && entry.status === "unavailable"),
    [roster],
  );
  const floorAgents = useFloorAgents(runtime.data.account_id, userId, isUnavailable);
  const roomAgents = useMemo(
    () =>
      agentsByRoom(
        runtime.rooms,
        runtime.data.teams,
        floorAgents.agents.map((agent) => agent.id),
      ),
    [runtime.rooms, runtime.data.teams, floorAgents.agents],
  );

  // The people last placed: a person whose place and look did not change keeps their object, so their avatar is not drawn again.
  const shownPeople = useRef<FloorPerson[]>([]);
  const { people, standing, overflow } = useMemo(() => {
    const present = new Set(runtime.presence.presentUserIds);
    const working = floorAgents.working;
    const placed: FloorPerson[] = [];
    const unseated: FloorPerson[] = [];
    const others: FloorPerson[] = [];
    type Seated = SeatedPerson & { entry: Pick<RosterEntry, "seat_id" | "status" | "name" | "avatar" | "email"> };
    for (const room of rooms) {
      const seats = seatsByRoom.get(room.id) ?? [];
      const entries = roster.filter(
        (entry) => entry.user_id !== userId && entry.room_id === room.id && present.has(entry.user_id),
      );
      const humans: Seated[] = entries.map((entry) => ({ id: entry.user_id, kind: "human", entry }));
      if (myRoomId === room.id)
        humans.push({
          id: userId,
          kind: "human",
          entry: {
            seat_id: mySeatId,
            status: room.presenceStatus,
            name: runtime.profile?.full_name || translate("office.you"),
            avatar: runtime.profile?.avatar ?? null,
            email: runtime.profile?.email ?? null,
          },
        });
      // People of the room without a seat there stand until they walk to one.
      const withSeat = humans.filter((person) => seats.some((seat) => seat.id === person.entry.seat_id));
      const agents: Seated[] = (roomAgents.get(room.id) ?? []).flatMap((agentId) => {
        const agent = floorAgents.agents.find((candidate) => candidate.id === agentId)!;
        const status = floorAgents.statuses.get(agentId);
        return status
          ? [{ id: agentId, kind: "agent", entry: { seat_id: null, status, name: agent.name, avatar: agent.avatar } }]
          : [];
      });
      // Agents nobody's computer runs keep their seats without being shown, so the others do not move round.
      const reserved: Seated[] = (roomAgents.get(room.id) ?? []).map((agentId) => ({
        id: agentId,
        kind: "agent",
        entry: { seat_id: null, status: "unavailable", name: "", avatar: null },
      }));
      const preferred: Record<string, string> = Object.fromEntries(
        runtime.seatPreferences.filter((row) => row.room_id === room.id).map((row) => [row.user_id, row.seat_id]),
      );
      for (const person of withSeat) preferred[person.id] = person.entry.seat_id!;
      const { placed: seated, overflow: seatless } = assignSeats([...withSeat, ...agents], {
        seats,
        preferredSeats: preferred,
        reserved,
      });
      for (const { person, seat, x, y } of seated) {
        const item = items.find((candidate) => candidate.id === seat.itemId);
        placed.push({
          id: person.id,
          kind: person.kind,
          name: person.entry.name,
          email: person.entry.email ?? null,
          avatar: person.entry.avatar,
          status: person.entry.status || zoneStatusOf(item),
          roomId: room.id,
          seat,
          x,
          y,
          self: person.id === userId,
          working: working.get(person.id) ?? null,
        });
      }
      for (const person of [...humans.filter((candidate) => !withSeat.includes(candidate)), ...seatless]) {
        const self = person.id === userId;
        (self ? unseated : others).push({
          id: person.id,
          kind: person.kind,
          name: person.entry.name,
          email: person.entry.email ?? null,
          avatar: person.entry.avatar,
          status: person.entry.status || "offline",
          roomId: room.id,
          seat: null,
          x: room.x + room.w / 2,
          y: room.y + room.h / 2,
          self,
          working: working.get(person.id) ?? null,
        });
      }
    }
    return { people: keepUnchanged(shownPeople.current, placed), standing: unseated, overflow: others };
  }, [
    rooms,
    seatsByRoom,
    roster,
    userId,
    myRoomId,
    mySeatId,
    items,
    runtime.presence.presentUserIds,
    runtime.profile,
    runtime.seatPreferences,
    roomAgents,
    floorAgents,
  ]);

  shownPeople.current = people;

  const { navigation, room: currentRoom, presence } = runtime;
  const setMySeat = useCallback(
    (seatId: string, roomId: string): Promise<boolean> => {
      if (roomId !== currentRoom?.id) {
        if (runtime.rooms.some((room) => room.id === roomId)) navigation.openRoom(roomId);
        return Promise.resolve(false);
      }
      const room = rooms.find((candidate) => candidate.id === roomId);
      if (!room) return Promise.resolve(false);
      const mine = ++version.current;
      setPendingMove({ version: mine, roomId, seatId });
      const move = queue.current.then(async () => {
        try {
          if (!collaboration.sessionId && !(await collaboration.enter()))
            throw new Error(translate("office.enterFailed"));
          const sessionId = collaboration.getSessionId();
          if (!sessionId) throw new Error(translate("office.enterFailed"));
          await callOfficeRpc("office_set_session_seat", {
            p_session_id: sessionId,
            p_seat_id: seatId,
            p_status: room.presenceStatus,
          });
          presence.announceMove({ room_id: roomId, seat_id: seatId, status: room.presenceStatus });
          return true;
        } catch (failure) {
          toast.error(failure instanceof Error ? failure.message : String(failure));
          return false;
        } finally {
          await Promise.all([collaboration.refresh(), runtime.reloadRoster()]);
          if (version.current === mine) setPendingMove(null);
        }
      });
      queue.current = move;
      return move;
    },
    [currentRoom?.id, runtime, rooms, collaboration, navigation, presence],
  );

  const loading = runtime.presentationStructure !== runtime.data && runtime.presentation === null;
  return {
    gate: {
      loading,
      error: invalid ? translate("office.furnitureInvalid") : null,
      missing: loading ? [] : missing,
    },
    rooms,
    items,
    seatsByRoom,
    people,
    standing,
    overflow,
    currentSeats,
    mySeatId,
    confirmedSeatId,
    myRoomId,
    setMySeat,
    commitItems: saver.commit,
  };
}
