import * as THREE from "three";
import { describe, expect, it } from "vitest";
import type { Door } from "../model/roomGeometry";
import { buildRoomTrim, trimPieces, type FinishedSegment } from "./roomTrim";

const room = { x: 0, y: 0, w: 330, h: 200 };
const north = (finish: FinishedSegment["finish"]): FinishedSegment => ({
  side: "north",
  start: 0,
  end: 330,
  neighbor: null,
  finish,
});
const door = (neighbor: string | null): Door => ({ side: "north", start: 100, width: 44, neighbor, leaf: true });
const summary = (pieces: ReturnType<typeof trimPieces>) =>
  pieces.map(({ from, to, bottom, top, colour }) => `${colour} ${from}-${to} ${bottom}-${top}`);

describe("a room's trim", () => {
  it.each<[string, FinishedSegment, Door[], string[]]>([
    [
      "skirting along a solid wall beside a door between rooms, its frame in the inner colour and its leaf open beside it",
      north("solid"),
      [door("next")],
      [
        "#c4a37a 96-100 0-85",
        "#c4a37a 144-148 0-85",
        "#c4a37a 96-148 80-85",
        "#91a6aa 52-96 0-80",
        "#f6f3ed 0-100 0-6",
        "#f6f3ed 144-330 0-6",
      ],
    ],
    [
      "a leaf on the far side of a door too near the wall's start",
      { ...north("wood"), end: 40 + 44 + 100 },
      [{ ...door("next"), start: 20 }],
      [
        "#c4a37a 16-20 0-85",
        "#c4a37a 64-68 0-85",
        "#c4a37a 16-68 80-85",
        "#bc9b6b 68-112 0-80",
        "#a48154 0-20 0-4",
        "#a48154 0-20 92-96",
        "#bb9866 6-14 4-92",
        "#a48154 64-184 0-4",
        "#a48154 64-184 92-96",
        ...[0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(
          (index) => `${["#bb9866", "#c4a374", "#ad895c"][index % 3]} ${66 + index * 12}-${74 + index * 12} 4-92`,
        ),
      ],
    ],
    [
      "an outside door's frame in the dark colour and no leaf",
      { ...north("solid"), end: 200 },
      [door(null)],
      [
        "#48585a 96-100 0-85",
        "#48585a 144-148 0-85",
        "#48585a 96-148 80-85",
        "#f6f3ed 0-100 0-6",
        "#f6f3ed 144-200 0-6",
      ],
    ],
    [
      "rails and a mullion about every 110 units in a glass wall",
      north("glass"),
      [],
      ["#48585a 0-330 0-3", "#48585a 0-330 93-96", "#48585a 108.5-111.5 0-96", "#48585a 218.5-221.5 0-96"],
    ],
  ])("%s", (_name, segment, doors, expected) => {
    expect(summary(trimPieces([segment], doors, 10))).toEqual(expected);
  });

  it("is one mesh with its colours per vertex, on the room's inner side of the wall", () => {
    const pieces = trimPieces([north("solid")], [], 10);
    const mesh = buildRoomTrim(room, pieces)!;
    const bounds = new THREE.Box3().setFromObject(mesh);
    expect(bounds.min.z).toBeCloseTo(5, 5);
    expect(bounds.max.z).toBeCloseTo(7, 5);
    const colour = mesh.geometry.getAttribute("color");
    expect(new THREE.Color(colour.getX(0), colour.getY(0), colour.getZ(0)).getHexString()).toBe("f6f3ed");
    expect(mesh.geometry.getAttribute("glow").count).toBe(colour.count);
    expect(buildRoomTrim(room, [])).toBeNull();
  });
});
