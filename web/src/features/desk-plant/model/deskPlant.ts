// The desk plant: a small care game that lives on this computer, grows from
// hourly ticks, never dies, and unlocks pots and a decoration.
import { translate } from "@/platform/i18n/translator";

export const PLANT_KINDS = ["cactus", "green", "flowering"] as const;
export const PLANT_POSITIONS = ["shade", "filtered", "sunny"] as const;
export const PLANT_POTS = ["terracotta", "ceramic", "glazed"] as const;
export const PLANT_REWARDS = ["sprout", "routine", "grown"] as const;

export type PlantKind = (typeof PLANT_KINDS)[number];
export type PlantPosition = (typeof PLANT_POSITIONS)[number];
export type PlantPot = (typeof PLANT_POTS)[number];
export type PlantReward = (typeof PLANT_REWARDS)[number];
export type PlantMoment = { status: "pending" | "ready" | "unavailable"; text?: string };

export type DeskPlant = {
  id: string;
  kind: PlantKind;
  name: string;
  createdAt: number;
  updatedAt: number;
  hydration: number;
  wellbeing: number;
  position: PlantPosition;
  growth: number;
  phase: 0 | 1 | 2 | 3;
  careCount: number;
  careDays: number[];
  nutrients: number;
  lastWater: number | null;
  lastFertilizer: number | null;
  rewards: PlantReward[];
  pot: PlantPot;
  stars: boolean;
  moments: Record<string, PlantMoment>;
};

export type CareAction = "water" | "fertilize" | PlantPosition;

export const HOUR_MS = 3_600_000;
export const DAY_MS = 24 * HOUR_MS;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export class DeskPlantError extends Error {
  constructor(field: string) {
    super(`Piantina non valida: ${field}.`);
  }
}

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isInteger = (value: unknown): value is number => Number.isInteger(value);
const isTime = (value: unknown) => value === null || isNumber(value);

/** The stored record checked field by field; anything out of its rule throws naming the field. */
export function parseDeskPlant(value: unknown): DeskPlant {
  if (!value || typeof value !== "object" || Array.isArray(value)) throw new DeskPlantError("record");
  const raw = value as Record<string, unknown>;
  const check = (field: string, ok: boolean) => {
    if (!ok) throw new DeskPlantError(field);
  };
  check("id", typeof raw.id === "string" && UUID.test(raw.id));
  check("kind", PLANT_KINDS.includes(raw.kind as PlantKind));
  check(
    "name",
    typeof raw.name === "string" && raw.name === raw.name.trim() && raw.name.length >= 1 && raw.name.length <= 32,
  );
  check("createdAt", isNumber(raw.createdAt));
  check("updatedAt", isNumber(raw.updatedAt));
  check("hydration", isNumber(raw.hydration) && raw.hydration >= 0 && raw.hydration <= 100);
  check("wellbeing", isNumber(raw.wellbeing) && raw.wellbeing >= 20 && raw.wellbeing <= 100);
  check("position", PLANT_POSITIONS.includes(raw.position as PlantPosition));
  check("growth", isNumber(raw.growth) && raw.growth >= 0);
  check("phase", isInteger(raw.phase) && (raw.phase as number) >= 0 && (raw.phase as number) <= 3);
  check("careCount", isInteger(raw.careCount) && (raw.careCount as number) >= 0);
  check("careDays", Array.isArray(raw.careDays) && raw.careDays.every(isInteger));
  check("nutrients", isNumber(raw.nutrients) && raw.nutrients >= 0);
  check("lastWater", isTime(raw.lastWater));
  check("lastFertilizer", isTime(raw.lastFertilizer));
  check(
    "rewards",
    Array.isArray(raw.rewards) &&
      raw.rewards.every((reward) => PLANT_REWARDS.includes(reward as PlantReward)) &&
      new Set(raw.rewards).size === raw.rewards.length,
  );
  check("pot", PLANT_POTS.includes(raw.pot as PlantPot));
  check("stars", typeof raw.stars === "boolean");
  const moments = raw.moments;
  check(
    "moments",
    !!moments &&
      typeof moments === "object" &&
      !Array.isArray(moments) &&
      Object.entries(moments).every(
        ([phase, moment]) =>
          /^[0-3]$/.test(phase) &&
          !!moment &&
          ["pending", "ready", "unavailable"].includes((moment as PlantMoment).status) &&
          ((moment as PlantMoment).text === undefined ||
            (typeof (moment as PlantMoment).text === "string" && (moment as PlantMoment).text!.length <= 240)),
      ),
  );
  return raw as DeskPlant;
}

export function newDeskPlant(kind: PlantKind, name: string, now: number, id: string): DeskPlant | null {
  const trimmed = name.trim().slice(0, 32);
  if (!trimmed) return null;
  return {
    id,
    kind,
    name: trimmed,
    createdAt: now,
    updatedAt: now,
    hydration: 50,
    wellbeing: 80,
    position: "filtered",
    growth: 0,
    phase: 0,
    careCount: 0,
    careDays: [],
    nutrients: 0,
    lastWater: null,
    lastFertilizer: null,
    rewards: [],
    pot: "terracotta",
    stars: false,
    moments: {},
  };
}

export function lightOf(plant: Pick<DeskPlant, "kind" | "position">): number {
  if (plant.position === "shade") return 25;
  if (plant.position === "filtered") return plant.kind === "green" ? 90 : 70;
  return plant.kind === "green" ? 45 : 95;
}

export function idealHydration(kind: PlantKind): [number, number] {
  return kind === "cactus" ? [20, 60] : [35, 80];
}

const clampWellbeing = (value: number) => Math.min(100, Math.max(20, value));

/** Phase and rewards after a change: the phase never goes back. */
export function settle(plant: DeskPlant): DeskPlant {
  const reached =
    plant.growth >= 72 && plant.careCount >= 6
      ? 3
      : plant.growth >= 24 && plant.careCount >= 3
        ? 2
        : plant.growth >= 6 && plant.careCount >= 1
          ? 1
          : 0;
  const phase = Math.max(plant.phase, reached) as DeskPlant["phase"];
  const rewards = new Set(plant.rewards);
  if (phase >= 1) rewards.add("sprout");
  if (new Set(plant.careDays).size >= 3) rewards.add("routine");
  if (phase === 3) rewards.add("grown");
  return { ...plant, phase, rewards: PLANT_REWARDS.filter((reward) => rewards.has(reward)) };
}

/** The plant after the whole hours since its last update. */
export function advance(plant: DeskPlant, now: number): DeskPlant {
  const hours = Math.floor((now - plant.updatedAt) / HOUR_MS);
  if (hours <= 0) return plant;
  const [low, high] = idealHydration(plant.kind);
  const light = lightOf(plant);
  let { hydration, wellbeing, growth, nutrients } = plant;
  for (let hour = 0; hour < hours; hour += 1) {
    hydration = Math.max(0, hydration - (plant.kind === "cactus" ? 1 : 2));
    const good = hydration >= low && hydration <= high && light >= 70;
    wellbeing = clampWellbeing(wellbeing + (good ? 2 : -2));
    if (good && wellbeing >= 60) growth += nutrients > 0 ? 1.5 : 1;
    nutrients = Math.max(0, nutrients - 1);
    if (hydration === 0 && wellbeing === 20 && nutrients === 0) break;
  }
  return settle({ ...plant, hydration, wellbeing, growth, nutrients, updatedAt: plant.updatedAt + hours * HOUR_MS });
}

/** One care action, after time has passed; null when it is refused (too soon). */
export function care(plant: DeskPlant, action: CareAction, now: number): DeskPlant | null {
  const current = advance(plant, now);
  if (action === "shade" || action === "filtered" || action === "sunny")
    return { ...current, position: action, updatedAt: current.updatedAt };
  let next: DeskPlant;
  if (action === "water") {
    if (current.lastWater !== null && now - current.lastWater < HOUR_MS) return null;
    const hydration = Math.min(100, current.hydration + (current.kind === "cactus" ? 24 : 30));
    const tooMuch = hydration > idealHydration(current.kind)[1];
    next = {
      ...current,
      hydration,
      wellbeing: clampWellbeing(current.wellbeing + (tooMuch ? -15 : 4)),
      lastWater: now,
    };
  } else {
    if (current.lastFertilizer !== null && now - current.lastFertilizer < 12 * HOUR_MS) return null;
    next = { ...current, nutrients: 12, lastFertilizer: now, wellbeing: Math.min(100, current.wellbeing + 3) };
  }
  const day = Math.floor((now - current.createdAt) / DAY_MS);
  return settle({
    ...next,
    careCount: next.careCount + 1,
    careDays: next.careDays.includes(day) ? next.careDays : [...next.careDays, day],
  });
}

/** A new pot or the stars, when the reward that unlocks them is held; else the plant unchanged. */
export function dress(plant: DeskPlant, change: { pot?: PlantPot; stars?: boolean }): DeskPlant {
  let next = plant;
  if (change.pot) {
    const needs: Record<PlantPot, PlantReward | null> = { terracotta: null, ceramic: "sprout", glazed: "grown" };
    const reward = needs[change.pot];
    if (!reward || plant.rewards.includes(reward)) next = { ...next, pot: change.pot };
  }
  if (change.stars !== undefined && (!change.stars || plant.rewards.includes("routine")))
    next = { ...next, stars: change.stars };
  return next;
}

export function rename(plant: DeskPlant, name: string): DeskPlant {
  const trimmed = name.trim().slice(0, 32);
  return trimmed ? { ...plant, name: trimmed } : plant;
}

/** The first phase up to the current one that has no moment yet, or null. */
export function momentToAsk(plant: DeskPlant): number | null {
  for (let phase = 0; phase <= plant.phase; phase += 1) if (!plant.moments[String(phase)]) return phase;
  return null;
}

/** A moment's sentence as the agent answered it: JSON {text} of 1 to 240 characters and at most 24 words. */
export function parseMomentAnswer(answer: string): string {
  const parsed = JSON.parse(answer) as { text?: unknown };
  const text = typeof parsed?.text === "string" ? parsed.text.trim() : "";
  if (!text || text.length > 240 || text.split(/\s+/).length > 24)
    throw new Error(translate("deskPlant.momentTooLong"));
  return text;
}
