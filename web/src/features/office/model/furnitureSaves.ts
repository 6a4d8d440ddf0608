// Saving the furniture of the floor's rooms: a commit shows the new items at
// once, then saves them one commit after the other, each room expecting the
// revision it last saw; a refused save drops the optimistic entry so that the
// stored document shows again.
import type { OfficeItem } from "./officeItems";

export type SaveRoom = { id: string; x: number; y: number; canCurate: boolean };
export type StoredFurniture = { items: OfficeItem[]; revision: number };
export type FurnitureEntry = { room_id: string; value: OfficeItem[]; revision: number };

type Pending = { version: number; generation: number; localItems: OfficeItem[]; acknowledgedRevision?: number };

export type FurnitureSaverOptions = {
  rooms: () => SaveRoom[];
  /** The loaded document of a room, its items in room-local coordinates. */
  stored: (roomId: string) => StoredFurniture | null;
  saveOne: (entry: FurnitureEntry) => Promise<unknown>;
  saveMany: (entries: FurnitureEntry[]) => Promise<unknown>;
  onChange: () => void;
  onError: (message: string) => void;
};

const toLocal = (items: OfficeItem[], room: SaveRoom) =>
  items.map((item) => ({ ...item, x: item.x - room.x, y: item.y - room.y }));
const toPlan = (items: OfficeItem[], room: SaveRoom) =>
  items.map((item) => ({ ...item, teamId: room.id, x: item.x + room.x, y: item.y + room.y }));

export function createFurnitureSaver(options: FurnitureSaverOptions) {
  const pending = new Map<string, Pending>();
  const expected = new Map<string, number>();
  const generations = new Map<string, number>();
  let version = 0;
  let queue: Promise<unknown> = Promise.resolve();

  /** The items a room shows: its pending entry while there is one, else the stored document. */
  function roomItems(room: SaveRoom): OfficeItem[] {
    const entry = pending.get(room.id);
    const stored = options.stored(room.id);
    if (entry && stored && entry.acknowledgedRevision !== undefined && stored.revision >= entry.acknowledgedRevision)
      pending.delete(room.id);
    const shown = room.canCurate ? pending.get(room.id) : undefined;
    return toPlan(shown ? shown.localItems : (stored?.items ?? []), room);
  }

  function shownItems(): OfficeItem[] {
    return options.rooms().flatMap(roomItems);
  }

  function commit(newItems: OfficeItem[]): Promise<boolean> {
    const rooms = options.rooms().filter((room) => room.canCurate);
    const changed = rooms.filter(
      (room) =>
        JSON.stringify(roomItems(room)) !==
        JSON.stringify(
          toPlan(
            toLocal(
              newItems.filter((item) => item.teamId === room.id),
              room,
            ),
            room,
          ),
        ),
    );
    if (changed.length === 0) return Promise.resolve(false);
    const mine = ++version;
    const entries = changed.map((room) => {
      const revision = Math.max(expected.get(room.id) ?? -Infinity, options.stored(room.id)?.revision ?? -Infinity);
      if (Number.isFinite(revision)) expected.set(room.id, revision);
      const entry: Pending = {
        version: mine,
        generation: generations.get(room.id) ?? 0,
        localItems: toLocal(
          newItems.filter((item) => item.teamId === room.id),
          room,
        ).map(({ teamId: _room, ...item }) => item as OfficeItem),
      };
      pending.set(room.id, entry);
      return { room, entry };
    });
    options.onChange();
    const run = queue.then(async () => {
      const current = new Map(options.rooms().map((room) => [room.id, room]));
      const stale = entries.some(
        ({ room, entry }) => !current.get(room.id)?.canCurate || (generations.get(room.id) ?? 0) !== entry.generation,
      );
      const sent = entries.map(({ room, entry }) => ({
        room_id: room.id,
        value: structuredClone(entry.localItems),
        revision: expected.get(room.id) ?? options.stored(room.id)?.revision ?? 0,
      }));
      try {
        if (stale) throw new Error("stale");
        if (sent.length > 1) await options.saveMany(sent);
        else await options.saveOne(sent[0]);
      } catch (failure) {
        for (const { room, entry } of entries) {
          generations.set(room.id, entry.generation + 1);
          expected.delete(room.id);
          if (pending.get(room.id)?.generation === entry.generation) pending.delete(room.id);
        }
        if (!stale) options.onError(failure instanceof Error ? failure.message : String(failure));
        options.onChange();
        return false;
      }
      sent.forEach((entry, index) => {
        expected.set(entry.room_id, Math.max(expected.get(entry.room_id) ?? 0, entry.revision + 1));
        const held = pending.get(entry.room_id);
        if (held?.version === entries[index].entry.version) held.acknowledgedRevision = entry.revision + 1;
      });
      options.onChange();
      return true;
    });
    queue = run;
    return run;
  }

  return {
    shownItems,
    commit,
    /** True while a curatable room shows items not yet acknowledged. */
    saving: () => [...pending.values()].some((entry) => entry.acknowledgedRevision === undefined),
  };
}
