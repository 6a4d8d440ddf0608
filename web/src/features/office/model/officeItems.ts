// The furniture and desk widgets of the office floor: the stored record, its
// validation, sizes, footprints and seats. Plan units are centimetres.
import { PERSON_STATUSES, type PersonStatus } from "@/features/presence";

export const FURNITURE_TYPES = [
  "car-lift",
  "bookcase",
  "cabinet",
  "floor-lamp",
  "coffee-table",
  "rug",
  "divider",
  "server-rack",
  "network-rack",
  "printer-3d",
  "cnc-machine",
  "dental-chair",
  "exam-table",
  "medical-cart",
  "ultrasound",
  "workbench",
  "tool-cabinet",
  "drill-press",
  "compressor",
  "treadmill",
  "exercise-bike",
  "weight-bench",
  "dumbbell-rack",
  "kitchen-counter",
  "refrigerator",
  "stove",
  "kitchen-island",
  "waiting-bench",
  "reception-desk",
  "magazine-rack",
  "water-dispenser",
] as const;
export const ZONE_TYPES = ["desk", "lounge", "meeting", "presentation", "cafe", "armchair", "arcade"] as const;
export const ITEM_TYPES = [...ZONE_TYPES, "plant", ...FURNITURE_TYPES] as const;
export const WIDGET_TYPES = [
  "today-tasks",
  "mini-kanban",
  "upcoming-deadlines",
  "sticky-note",
  "pomodoro",
  "task-radar",
  "presence",
] as const;

export type FurnitureType = (typeof FURNITURE_TYPES)[number];
export type ZoneType = (typeof ZONE_TYPES)[number];
export type ItemType = (typeof ITEM_TYPES)[number];
export type WidgetType = (typeof WIDGET_TYPES)[number];
export type OfficeItemType = ItemType | WidgetType;

export const MAX_OFFICE_ITEMS = 1500;
const MAX_SEATS = 12;

export type ItemSeat = { id: string; dx?: number; dy?: number; shared?: true };

export type OfficeItem = {
  id: string;
  type: OfficeItemType;
  x: number;
  y: number;
  w?: number;
  h?: number;
  rotation?: 90 | 180 | 270;
  chairs?: "below" | "above" | "sides";
  kind?: "monstera" | "fern" | "snake" | "bush";
  scale?: number;
  potColor?: string;
  color?: string;
  zoneStatus?: PersonStatus;
  label?: string;
  single?: true;
  autoCall?: false;
  capacity?: number;
  teamId?: string;
  seats?: ItemSeat[];
};

export const ITEM_ID_PATTERN = /^[a-zA-Z0-9:_-]{1,64}$/;
const COLOUR_PATTERN = /^#[0-9a-fA-F]{6}$/;
const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID_PATTERN.test(value);
}

const TYPES = new Set<string>([...ITEM_TYPES, ...WIDGET_TYPES]);
const FURNITURE = new Set<string>(FURNITURE_TYPES);
const WIDGETS = new Set<string>(WIDGET_TYPES);

export function isWidgetType(type: string): type is WidgetType {
  return WIDGETS.has(type);
}
export function isFurnitureType(type: string): type is FurnitureType {
  return FURNITURE.has(type);
}
export function isZoneType(type: string): type is ZoneType {
  return (ZONE_TYPES as readonly string[]).includes(type);
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function clampedNumber(value: unknown, low: number, high: number, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? clamp(value, low, high) : fallback;
}

function oneOf<T extends string>(value: unknown, options: readonly T[]): T | undefined {
  return typeof value === "string" && (options as readonly string[]).includes(value) ? (value as T) : undefined;
}

function parseSeats(value: unknown): ItemSeat[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const seats: ItemSeat[] = [];
  for (const entry of value) {
    if (seats.length >= MAX_SEATS) break;
    if (!entry || typeof entry !== "object") continue;
    const raw = entry as Record<string, unknown>;
    if (typeof raw.id !== "string" || !ITEM_ID_PATTERN.test(raw.id)) continue;
    const seat: ItemSeat = { id: raw.id };
    const dx = clampedNumber(raw.dx, -8000, 8000, 0);
    const dy = clampedNumber(raw.dy, -8000, 8000, 0);
    if (dx !== 0) seat.dx = dx;
    if (dy !== 0) seat.dy = dy;
    if (raw.shared === true) seat.shared = true;
    seats.push(seat);
  }
  return seats.length > 0 ? seats : undefined;
}

/** One stored element checked and normalised, or null when it cannot be an item. */
export function parseOfficeItem(value: unknown): OfficeItem | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.id !== "string" || !ITEM_ID_PATTERN.test(raw.id)) return null;
  if (typeof raw.type !== "string" || !TYPES.has(raw.type)) return null;
  const type = raw.type as OfficeItemType;
  const item: OfficeItem = {
    id: raw.id,
    type,
    x: clampedNumber(raw.x, -8000, 8000, 0),
    y: clampedNumber(raw.y, -8000, 8000, 0),
  };
  if (raw.w !== undefined) item.w = clampedNumber(raw.w, 32, 640, 140);
  if (raw.h !== undefined) item.h = clampedNumber(raw.h, 32, 640, 78);
  if (raw.rotation === 90 || raw.rotation === 180 || raw.rotation === 270) item.rotation = raw.rotation;
  const chairs = oneOf(raw.chairs, ["below", "above", "sides"] as const);
  if (chairs) item.chairs = chairs;
  const kind = oneOf(raw.kind, ["monstera", "fern", "snake", "bush"] as const);
  if (kind) item.kind = kind;
  if (raw.scale !== undefined) {
    const scale = clampedNumber(raw.scale, 0.3, 2.4, 1);
    if (scale !== 1) item.scale = scale;
  }
  if (typeof raw.potColor === "string" && COLOUR_PATTERN.test(raw.potColor)) item.potColor = raw.potColor;
  if (typeof raw.color === "string" && COLOUR_PATTERN.test(raw.color)) item.color = raw.color;
  const zoneStatus = oneOf(raw.zoneStatus, PERSON_STATUSES);
  if (zoneStatus) item.zoneStatus = zoneStatus;
  if (typeof raw.label === "string") {
    const label = raw.label.trim().replace(/\s+/g, " ").slice(0, 40);
    if (label) item.label = label;
  }
  if (raw.single === true && type === "desk") item.single = true;
  if (raw.autoCall === false) item.autoCall = false;
  if (typeof raw.capacity === "number" && Number.isFinite(raw.capacity)) {
    if (type === "lounge" || type === "cafe") item.capacity = clamp(Math.round(raw.capacity), 1, 6);
    if (type === "presentation") item.capacity = clamp(Math.round(raw.capacity), 4, 12);
  }
  if (isUuid(raw.teamId)) item.teamId = raw.teamId;
  const seats = parseSeats(raw.seats);
  if (seats) item.seats = seats;
  return item;
}

/** A stored furniture value as items; null when it is not a list at all. */
export function parseOfficeItems(value: unknown): OfficeItem[] | null {
  if (!Array.isArray(value)) return null;
  const items: OfficeItem[] = [];
  for (const element of value) {
    if (items.length >= MAX_OFFICE_ITEMS) break;
    const item = parseOfficeItem(element);
    if (item) items.push(item);
  }
  return items;
}

// ---- sizes and geometry ----

const FIXED_SIZES: Record<string, [number, number]> = {
  "car-lift": [160, 260],
  treadmill: [78, 146],
  "exercise-bike": [60, 110],
  "weight-bench": [66, 136],
  "dumbbell-rack": [120, 42],
  "kitchen-counter": [150, 58],
  refrigerator: [62, 62],
  stove: [66, 60],
  "kitchen-island": [140, 86],
  "waiting-bench": [150, 60],
  "reception-desk": [150, 68],
  "magazine-rack": [62, 38],
  "water-dispenser": [40, 42],
  "server-rack": [56, 52],
  "network-rack": [64, 44],
  "printer-3d": [60, 56],
  "cnc-machine": [110, 76],
  "dental-chair": [100, 150],
  "exam-table": [70, 150],
  "medical-cart": [60, 42],
  ultrasound: [58, 58],
  workbench: [140, 64],
  "tool-cabinet": [90, 46],
  "drill-press": [54, 60],
  compressor: [90, 52],
  bookcase: [100, 32],
  cabinet: [100, 42],
  "floor-lamp": [40, 40],
  "coffee-table": [90, 54],
  rug: [220, 160],
  divider: [120, 30],
  "today-tasks": [216, 264],
  "mini-kanban": [489.6, 348.48],
  "upcoming-deadlines": [216, 242.4],
  "sticky-note": [180, 186],
  pomodoro: [238, 110],
  "task-radar": [330, 300],
  presence: [280, 300],
};

const RESIZABLE_DEFAULTS: Record<string, [number, number]> = {
  desk: [140, 78],
  lounge: [200, 150],
  cafe: [240, 46],
  armchair: [62, 56],
};

export const FURNITURE_SEAT_SLOTS: Partial<Record<FurnitureType, Array<[number, number]>>> = {
  "dental-chair": [
    [50, 78],
    [128, 80],
  ],
  "car-lift": [
    [8, 130],
    [152, 130],
  ],
  "waiting-bench": [
    [26, 34],
    [75, 34],
    [124, 34],
  ],
  "server-rack": [[28, 74]],
  "network-rack": [[32, 66]],
  "printer-3d": [[30, 78]],
  "cnc-machine": [[55, 98]],
  "exam-table": [[35, 90]],
  ultrasound: [[29, 80]],
  workbench: [
    [40, 86],
    [100, 86],
  ],
  "drill-press": [[27, 82]],
  treadmill: [[39, 80]],
  "exercise-bike": [[30, 82]],
  "weight-bench": [[33, 80]],
  "kitchen-counter": [[105, 80]],
  refrigerator: [[31, 84]],
  stove: [[33, 82]],
  "kitchen-island": [
    [45, 108],
    [95, 108],
  ],
  "reception-desk": [[75, -22]],
};

function spectatorCount(item: OfficeItem): number {
  return clamp(Math.round(item.capacity ?? 6), 4, 12);
}

/** Spectator rows of a presentation: the row lengths, first rows longer when it does not divide. */
export function spectatorRows(count: number): number[] {
  const n = clamp(count, 4, 12);
  const divisor = [5, 4, 3].find((length) => n % length === 0);
  const rows = divisor ? n / divisor : Math.ceil(n / 4);
  const base = Math.floor(n / rows);
  const extra = n % rows;
  return Array.from({ length: rows }, (_, index) => base + (index < extra ? 1 : 0));
}

export function itemSize(item: OfficeItem): { w: number; h: number } {
  const resizable = RESIZABLE_DEFAULTS[item.type];
  if (resizable) return { w: item.w ?? resizable[0], h: item.h ?? resizable[1] };
  if (item.type === "meeting") return { w: 160, h: 160 };
  if (item.type === "arcade") return { w: 200, h: 200 };
  if (item.type === "presentation") return { w: 320, h: 240 + 72 * (spectatorRows(spectatorCount(item)).length - 1) };
  if (item.type === "plant") {
    const side = 56 * (item.scale ?? 1);
    return { w: side, h: side };
  }
  const fixed = FIXED_SIZES[item.type] ?? [140, 78];
  return { w: fixed[0], h: fixed[1] };
}

const CENTRED = new Set(["meeting", "arcade", "plant"]);

/** The point an item turns about: x, y for centred items, else the centre of its box. */
export function itemPivot(item: OfficeItem): { x: number; y: number } {
  if (CENTRED.has(item.type)) return { x: item.x, y: item.y };
  const { w, h } = itemSize(item);
  return { x: item.x + w / 2, y: item.y + h / 2 };
}

/** The top-left corner of the item's unrotated box. */
function itemOrigin(item: OfficeItem): { x: number; y: number } {
  if (!CENTRED.has(item.type)) return { x: item.x, y: item.y };
  const { w, h } = itemSize(item);
  return { x: item.x - w / 2, y: item.y - h / 2 };
}

export function rotateOffset(dx: number, dy: number, rotation: number | undefined): [number, number] {
  switch (rotation) {
    case 90:
      return [-dy, dx];
    case 180:
      return [-dx, -dy];
    case 270:
      return [dy, -dx];
    default:
      return [dx, dy];
  }
}

/** A point of the item's unrotated frame turned with the item. */
export function rotateAboutPivot(item: OfficeItem, x: number, y: number): { x: number; y: number } {
  const pivot = itemPivot(item);
  const [rx, ry] = rotateOffset(x - pivot.x, y - pivot.y, item.rotation);
  return { x: pivot.x + rx, y: pivot.y + ry };
}

export type Rect = { x: number; y: number; w: number; h: number };

function rotatedBounds(item: OfficeItem, box: Rect): Rect {
  if (!item.rotation) return box;
  const corners = [
    rotateAboutPivot(item, box.x, box.y),
    rotateAboutPivot(item, box.x + box.w, box.y),
    rotateAboutPivot(item, box.x, box.y + box.h),
    rotateAboutPivot(item, box.x + box.w, box.y + box.h),
  ];
  const xs = corners.map((corner) => corner.x);
  const ys = corners.map((corner) => corner.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/** The rectangle the item occupies on the plan. */
export function itemFootprint(item: OfficeItem): Rect {
  const { w, h } = itemSize(item);
  const origin = itemOrigin(item);
  let box: Rect = { x: origin.x, y: origin.y, w, h };
  if (item.type === "desk") box = { x: box.x - 28, y: box.y - 28, w: w + 56, h: h + 56 };
  if (item.type === "cafe") box = { ...box, h: h + 44 };
  return rotatedBounds(item, box);
}

// ---- seats ----

export type SeatPoint = { id: string; x: number; y: number; shared: boolean; capacity: number; itemId: string };
export type DeskSeat = { x: number; y: number; facing: "up" | "down" | "left" | "right" };

/** The chair positions of a desk, relative to its top-left corner. */
export function deskSeatPositions(item: OfficeItem): DeskSeat[] {
  const { w, h } = itemSize(item);
  if (item.single) return [{ x: w / 2, y: h + 8, facing: "up" }];
  if (h > w) {
    const n = Math.max(1, Math.round(h / 90));
    const spots = Array.from({ length: n }, (_, i) => (h * (i + 1)) / (n + 1));
    return [
      ...spots.map((y) => ({ x: -8, y, facing: "right" as const })),
      ...spots.map((y) => ({ x: w + 8, y, facing: "left" as const })),
    ];
  }
  const n = Math.max(1, Math.round(w / 90));
  const spots = Array.from({ length: n }, (_, i) => (w * (i + 1)) / (n + 1));
  return [
    ...spots.map((x) => ({ x, y: h + 8, facing: "up" as const })),
    ...spots.map((x) => ({ x, y: -8, facing: "down" as const })),
  ];
}

/** How many people the item's seats hold together. */
export function seatCapacity(item: OfficeItem): number {
  const slots = isFurnitureType(item.type) ? FURNITURE_SEAT_SLOTS[item.type] : undefined;
  if (slots) return slots.length;
  switch (item.type) {
    case "presentation":
      return spectatorCount(item) + 1;
    case "armchair":
      return 1;
    case "arcade":
    case "meeting":
      return 4;
    case "lounge":
    case "cafe":
      return clamp(Math.round(item.capacity ?? 5), 1, 6);
    case "desk":
      return Math.max(1, deskSeatPositions(item).length);
    default:
      return 1;
  }
}

function indexedId(item: OfficeItem, index: number): string {
  return `${item.id}:${index}`;
}

/** Every seat of the item, positioned on the plan and turned with it. */
export function itemSeats(item: OfficeItem): SeatPoint[] {
  const origin = itemOrigin(item);
  const place = (id: string, x: number, y: number, shared = false, capacity = 1): SeatPoint => {
    const point = rotateAboutPivot(item, x, y);
    return { id, x: point.x, y: point.y, shared, capacity, itemId: item.id };
  };
  const stored = item.seats ?? [];
  if (item.type === "presentation") {
    const seats = [place(indexedId(item, 0), origin.x + 160, origin.y + 62)];
    spectatorRows(spectatorCount(item)).forEach((length, row) => {
      for (let j = 0; j < length; j += 1) {
        const dx = 160 + (j - (length - 1) / 2) * 60;
        seats.push(place(indexedId(item, seats.length), origin.x + dx, origin.y + 184 + 72 * row));
      }
    });
    return seats;
  }
  const slots = isFurnitureType(item.type) ? FURNITURE_SEAT_SLOTS[item.type] : undefined;
  if (slots) return slots.map(([dx, dy], index) => place(indexedId(item, index), origin.x + dx, origin.y + dy));
  switch (item.type) {
    case "desk":
      return deskSeatPositions(item).map((spot, index) =>
        place(stored[index]?.id ?? indexedId(item, index), origin.x + spot.x, origin.y + spot.y),
      );
    case "arcade":
      return compass(76).map(([dx, dy], index) => place(indexedId(item, index), item.x + dx, item.y + dy));
    case "meeting":
      return compass(58).map(([dx, dy], index) =>
        place(stored[index]?.id ?? indexedId(item, index), item.x + dx, item.y + dy),
      );
    case "armchair": {
      const first = stored[0];
      const pivot = itemPivot(item);
      return [place(first?.id ?? item.id, pivot.x + (first?.dx ?? 0), pivot.y + (first?.dy ?? 0))];
    }
    case "lounge":
    case "cafe": {
      const capacity = seatCapacity(item);
      return stored.map((seat) =>
        place(
          seat.id,
          origin.x + (seat.dx ?? 0),
          origin.y + (seat.dy ?? 0),
          seat.shared === true,
          seat.shared ? capacity : 1,
        ),
      );
    }
    default:
      return [];
  }
}

function compass(distance: number): Array<[number, number]> {
  return [
    [0, -distance],
    [distance, 0],
    [0, distance],
    [-distance, 0],
  ];
}

export const ZONE_STATUS_BY_TYPE: Partial<Record<OfficeItemType, PersonStatus>> = {
  lounge: "dnd",
  meeting: "meeting",
  presentation: "meeting",
  cafe: "brb",
  armchair: "dnd",
  arcade: "brb",
};

/** The status a person on this item takes, unless the item names its own. */
export function zoneStatusOf(item: OfficeItem | undefined): PersonStatus {
  if (!item) return "online";
  return item.zoneStatus ?? ZONE_STATUS_BY_TYPE[item.type] ?? "online";
}

export function takesPartInAutoCalls(item: OfficeItem): boolean {
  return item.autoCall !== false && itemSeats(item).length > 0;
}

/** Seats of many items taken round-robin: every item's first seat, then every second, and so on. */
export function interleaveRoomSeats(items: readonly OfficeItem[]): SeatPoint[] {
  const lists = items.map(itemSeats);
  const longest = Math.max(0, ...lists.map((list) => list.length));
  const seats: SeatPoint[] = [];
  for (let round = 0; round < longest; round += 1) for (const list of lists) if (list[round]) seats.push(list[round]);
  return seats;
}

/** The closest seat within 110 units of the point; on a tie the later one. */
export function nearestSeat(seats: readonly SeatPoint[], x: number, y: number): SeatPoint | null {
  let best: SeatPoint | null = null;
  let bestDistance = 110;
  for (const seat of seats) {
    const distance = Math.hypot(seat.x - x, seat.y - y);
    if (distance <= bestDistance) {
      best = seat;
      bestDistance = distance;
    }
  }
  return best;
}

// ---- new items ----

export function newItemId(type: string): string {
  const uuid = typeof crypto !== "undefined" && "randomUUID" in crypto ? crypto.randomUUID() : null;
  const tail = uuid
    ? uuid.replace(/-/g, "").slice(0, 10)
    : Math.random().toString(36).slice(2).padEnd(10, "0").slice(0, 10);
  return `${type}-${tail}`;
}

export type NewItemOptions = {
  w?: number;
  h?: number;
  single?: boolean;
  color?: string;
  kind?: OfficeItem["kind"];
  potColor?: string;
  teamId?: string;
};

export function createOfficeItem(type: OfficeItemType, x: number, y: number, options: NewItemOptions = {}): OfficeItem {
  const id = newItemId(type);
  const item: OfficeItem = { id, type, x, y };
  if (isUuid(options.teamId)) item.teamId = options.teamId;
  if (isWidgetType(type)) return { ...item, autoCall: false };
  if (isFurnitureType(type)) return item;
  switch (type) {
    case "desk":
      return {
        ...item,
        w: options.w ?? 140,
        h: options.h ?? 78,
        zoneStatus: "online",
        ...(options.single ? { single: true as const } : {}),
      };
    case "arcade":
      return { ...item, zoneStatus: "brb" };
    case "presentation":
      return { ...item, zoneStatus: "meeting" };
    case "lounge":
      return { ...item, zoneStatus: "dnd", seats: [{ id, dx: 100, dy: 55, shared: true }] };
    case "meeting":
      return { ...item, zoneStatus: "meeting", seats: [{ id, shared: true }] };
    case "cafe":
      return { ...item, w: 240, h: 46, zoneStatus: "brb", seats: [{ id, dx: 120, dy: 60, shared: true }] };
    case "armchair":
      return {
        ...item,
        w: 62,
        h: 56,
        color: options.color ?? "#9fb7a0",
        zoneStatus: "dnd",
        seats: [{ id, shared: true }],
      };
    case "plant":
      return { ...item, kind: options.kind ?? "monstera", scale: 1.1, potColor: options.potColor ?? "#e8dcc8" };
    default:
      return item;
  }
}
