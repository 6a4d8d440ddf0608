import { describe, expect, it } from "vitest";
import {
  HOUR_MS,
  advance,
  care,
  dress,
  newDeskPlant,
  parseDeskPlant,
  parseMomentAnswer,
  settle,
  type DeskPlant,
} from "./deskPlant";

const T0 = Date.UTC(2026, 0, 5, 9);
const plant = (changes: Partial<DeskPlant> = {}): DeskPlant => ({
  ...newDeskPlant("green", "  Fern  ", T0, "0f8fad5b-d9cb-469f-a165-70867728950e")!,
  ...changes,
});

describe("the desk plant", () => {
  it("ignores a second watering within the hour", () => {
    const watered = care(plant(), "water", T0 + 1000)!;
    expect(watered).toMatchObject({ hydration: 80, wellbeing: 84, careCount: 1, careDays: [0] });
    expect(care(watered, "water", T0 + 30 * 60_000)).toBeNull();
    expect(care(watered, "water", T0 + HOUR_MS + 1000)).not.toBeNull();
  });

  it("dries out in the shade over 100 hours down to its floors and stops growing", () => {
    const away = advance(plant({ position: "shade", growth: 5 }), T0 + 100 * HOUR_MS);
    expect(away).toMatchObject({ hydration: 0, wellbeing: 20, growth: 5, updatedAt: T0 + 100 * HOUR_MS });
  });

  it("grows in good hours, faster with nutrients, and never loses a phase", () => {
    const grown = advance(plant({ hydration: 80, nutrients: 2 }), T0 + 3 * HOUR_MS);
    expect(grown.growth).toBe(1.5 + 1.5 + 1);
    expect(settle(plant({ growth: 30, careCount: 3 })).phase).toBe(2);
    expect(settle(plant({ growth: 0, careCount: 0, phase: 2 })).phase).toBe(2);
  });

  it.each<[string, Partial<DeskPlant>, Parameters<typeof dress>[1], Partial<DeskPlant>]>([
    ["a locked ceramic pot", {}, { pot: "ceramic" }, { pot: "terracotta" }],
    ["an unlocked ceramic pot", { rewards: ["sprout"] }, { pot: "ceramic" }, { pot: "ceramic" }],
    ["locked stars", { rewards: ["sprout"] }, { stars: true }, { stars: false }],
    ["unlocked stars", { rewards: ["routine"] }, { stars: true }, { stars: true }],
  ])("dresses with %s", (_, start, change, expected) => {
    expect(dress(plant(start), change)).toMatchObject(expected);
  });

  it("reads back only a record that keeps every rule", () => {
    expect(parseDeskPlant(JSON.parse(JSON.stringify(plant())))).toMatchObject({ name: "Fern" });
    expect(() => parseDeskPlant({ ...plant(), wellbeing: 10 })).toThrow("Piantina non valida: wellbeing.");
    expect(() => parseDeskPlant({ ...plant(), moments: { "4": { status: "ready" } } })).toThrow("moments");
  });

  it("accepts a moment of at most 24 words", () => {
    expect(parseMomentAnswer('{"text": " Che bella giornata insieme! "}')).toBe("Che bella giornata insieme!");
    expect(() => parseMomentAnswer(JSON.stringify({ text: "parola ".repeat(25) }))).toThrow("La frase è troppo lunga.");
  });
});
