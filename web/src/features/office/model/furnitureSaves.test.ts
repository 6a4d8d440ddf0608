import { describe, expect, it } from "vitest";
import { createFurnitureSaver, type FurnitureEntry, type StoredFurniture } from "./furnitureSaves";
import type { OfficeItem } from "./officeItems";

const ROOMS = [
  { id: "a", x: 0, y: 0, canCurate: true },
  { id: "b", x: 1000, y: 0, canCurate: true },
  { id: "c", x: 2000, y: 0, canCurate: false },
];

function setup() {
  const documents = new Map<string, StoredFurniture>([
    ["a", { items: [{ id: "desk-1", type: "desk", x: 10, y: 10 }], revision: 3 }],
    ["b", { items: [{ id: "plant-1", type: "plant", x: 50, y: 50 }], revision: 7 }],
    ["c", { items: [], revision: 1 }],
  ]);
  const one: FurnitureEntry[] = [];
  const many: FurnitureEntry[][] = [];
  const errors: string[] = [];
  let refuse: string | null = null;
  const saver = createFurnitureSaver({
    rooms: () => ROOMS,
    stored: (id) => documents.get(id) ?? null,
    saveOne: async (entry) => {
      one.push(entry);
      if (refuse) throw new Error(refuse);
    },
    saveMany: async (entries) => {
      many.push(entries);
    },
    onChange: () => {},
    onError: (message) => errors.push(message),
  });
  return { saver, documents, one, many, errors, refuseWith: (message: string | null) => (refuse = message) };
}

const moved = (items: OfficeItem[], id: string, dx: number) =>
  items.map((item) => (item.id === id ? { ...item, x: item.x + dx } : item));

describe("furniture saves", () => {
  it("sends nothing for an unchanged list and both rooms of one commit in one call", async () => {
    const { saver, one, many } = setup();
    await expect(saver.commit(saver.shownItems())).resolves.toBe(false);
    expect(one).toEqual([]);
    const both = moved(moved(saver.shownItems(), "desk-1", 20), "plant-1", 20);
    await expect(saver.commit(both)).resolves.toBe(true);
    expect(many).toHaveLength(1);
    expect(many[0].map((entry) => [entry.room_id, entry.revision, entry.value[0].x])).toEqual([
      ["a", 3, 30],
      ["b", 7, 70],
    ]);
  });

  it("shows the new items at once and keeps them until the stored revision catches up", async () => {
    const { saver, documents } = setup();
    const saved = saver.commit(moved(saver.shownItems(), "desk-1", 40));
    expect(saver.shownItems().find((item) => item.id === "desk-1")!.x).toBe(50);
    expect(saver.saving()).toBe(true);
    await saved;
    expect(saver.saving()).toBe(false);
    expect(saver.shownItems().find((item) => item.id === "desk-1")!.x).toBe(50);
    documents.set("a", { items: [{ id: "desk-1", type: "desk", x: 50, y: 10 }], revision: 4 });
    expect(saver.shownItems().find((item) => item.id === "desk-1")).toMatchObject({ x: 50, teamId: "a" });
  });

  it("after a refused save shows the stored items and expects the reloaded revision next", async () => {
    const { saver, documents, one, errors, refuseWith } = setup();
    refuseWith("Il documento è stato modificato nel frattempo. Ricarica e riprova.");
    await expect(saver.commit(moved(saver.shownItems(), "desk-1", 20))).resolves.toBe(false);
    expect(errors).toEqual(["Il documento è stato modificato nel frattempo. Ricarica e riprova."]);
    expect(saver.shownItems().find((item) => item.id === "desk-1")!.x).toBe(10);
    documents.set("a", { items: [{ id: "desk-1", type: "desk", x: 90, y: 10 }], revision: 9 });
    refuseWith(null);
    await saver.commit(moved(saver.shownItems(), "desk-1", 20));
    expect(one.at(-1)).toMatchObject({ room_id: "a", revision: 9 });
  });

  it("never saves a room the user may not curate, and sends commits in order with rising revisions", async () => {
    const { saver, one } = setup();
    const withForeign = [...saver.shownItems(), { id: "rug-1", type: "rug", x: 2100, y: 0, teamId: "c" } as OfficeItem];
    await expect(saver.commit(withForeign)).resolves.toBe(false);
    const first = saver.commit(moved(saver.shownItems(), "desk-1", 20));
    const second = saver.commit(moved(saver.shownItems(), "desk-1", 20));
    await Promise.all([first, second]);
    expect(one.map((entry) => [entry.revision, entry.value[0].x])).toEqual([
      [3, 30],
      [4, 50],
    ]);
  });
});
