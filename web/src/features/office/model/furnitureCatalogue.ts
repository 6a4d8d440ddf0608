// The furniture catalogue: eleven categories and the entries the editor
// offers, desks, armchairs and plants opening into their variants.
import type { NewItemOptions, OfficeItemType } from "./officeItems";

export const FURNITURE_CATEGORIES = [
  "work",
  "seating",
  "storage",
  "decor",
  "leisure",
  "technology",
  "medical",
  "workshop",
  "gym",
  "kitchen",
  "waiting",
] as const;
export type FurnitureCategory = (typeof FURNITURE_CATEGORIES)[number];

export type CatalogueEntry = {
  id: string;
  type: OfficeItemType;
  category: FurnitureCategory;
  label: string;
  options?: NewItemOptions;
  swatch?: string;
};

const plain = (category: FurnitureCategory, entries: Array<[OfficeItemType, string]>): CatalogueEntry[] =>
  entries.map(([type, label]) => ({ id: type, type, category, label: `users.${label}` }));

export const FURNITURE_CATALOGUE: readonly CatalogueEntry[] = [
  {
    id: "desk-single",
    type: "desk",
    category: "work",
    label: "users.officeDeskSingle",
    options: { w: 96, h: 70, single: true },
  },
  { id: "desk-h", type: "desk", category: "work", label: "users.officeDeskHorizontal", options: { w: 140, h: 78 } },
  { id: "desk-wide", type: "desk", category: "work", label: "users.officeDeskWide", options: { w: 250, h: 78 } },
  { id: "desk-v", type: "desk", category: "work", label: "users.officeDeskVertical", options: { w: 96, h: 214 } },
  ...plain("work", [
    ["meeting", "officeAddMeeting"],
    ["presentation", "officeAddPresentation"],
  ]),
  ...plain("seating", [["lounge", "officeAddLounge"]]),
  {
    id: "armchair-green",
    type: "armchair",
    category: "seating",
    label: "users.officeArmchairGreen",
    options: { color: "#9fb7a0" },
    swatch: "#9fb7a0",
  },
  {
    id: "armchair-tan",
    type: "armchair",
    category: "seating",
    label: "users.officeArmchairTan",
    options: { color: "#d9b984" },
    swatch: "#d9b984",
  },
  ...plain("storage", [
    ["bookcase", "officeBookcase"],
    ["cabinet", "officeCabinet"],
  ]),
  {
    id: "plant-monstera",
    type: "plant",
    category: "decor",
    label: "users.officePlantMonstera",
    options: { kind: "monstera", potColor: "#efe6d6" },
    swatch: "#4f7a52",
  },
  {
    id: "plant-fern",
    type: "plant",
    category: "decor",
    label: "users.officePlantFern",
    options: { kind: "fern", potColor: "#e8dcc8" },
    swatch: "#5b8657",
  },
  {
    id: "plant-snake",
    type: "plant",
    category: "decor",
    label: "users.officePlantSnake",
    options: { kind: "snake", potColor: "#dfe4ea" },
    swatch: "#3f6b4a",
  },
  {
    id: "plant-bush",
    type: "plant",
    category: "decor",
    label: "users.officePlantBush",
    options: { kind: "bush", potColor: "#e8dcc8" },
    swatch: "#8dbb7d",
  },
  ...plain("decor", [
    ["floor-lamp", "officeFloorLamp"],
    ["rug", "officeRug"],
    ["divider", "officeDivider"],
  ]),
  ...plain("leisure", [
    ["coffee-table", "officeCoffeeTable"],
    ["cafe", "officeAddCafe"],
    ["arcade", "officeAddArcade"],
  ]),
  ...plain("technology", [
    ["server-rack", "officeServerRack"],
    ["network-rack", "officeNetworkRack"],
    ["printer-3d", "officePrinter3d"],
  ]),
  ...plain("workshop", [
    ["car-lift", "officeCarLift"],
    ["cnc-machine", "officeCncMachine"],
  ]),
  ...plain("medical", [
    ["dental-chair", "officeDentalChair"],
    ["exam-table", "officeExamTable"],
    ["medical-cart", "officeMedicalCart"],
    ["ultrasound", "officeUltrasound"],
  ]),
  ...plain("workshop", [
    ["workbench", "officeWorkbench"],
    ["tool-cabinet", "officeToolCabinet"],
    ["drill-press", "officeDrillPress"],
    ["compressor", "officeCompressor"],
  ]),
  ...plain("gym", [
    ["treadmill", "officeTreadmill"],
    ["exercise-bike", "officeExerciseBike"],
    ["weight-bench", "officeWeightBench"],
    ["dumbbell-rack", "officeDumbbellRack"],
  ]),
  ...plain("kitchen", [
    ["kitchen-counter", "officeKitchenCounter"],
    ["refrigerator", "officeRefrigerator"],
    ["stove", "officeStove"],
    ["kitchen-island", "officeKitchenIsland"],
  ]),
  ...plain("waiting", [
    ["waiting-bench", "officeWaitingBench"],
    ["reception-desk", "officeReceptionDesk"],
    ["magazine-rack", "officeMagazineRack"],
    ["water-dispenser", "officeWaterDispenser"],
  ]),
];

/** The entries of the chosen category (or all) whose translated label holds the search, grouped in catalogue order. */
export function catalogueGroups(
  category: FurnitureCategory | "all",
  search: string,
  label: (entry: CatalogueEntry) => string,
): Array<{ category: FurnitureCategory; entries: CatalogueEntry[] }> {
  const wanted = search.trim().toLowerCase();
  const shown = FURNITURE_CATALOGUE.filter(
    (entry) => (category === "all" || entry.category === category) && label(entry).toLowerCase().includes(wanted),
  );
  return FURNITURE_CATEGORIES.map((name) => ({
    category: name,
    entries: shown.filter((entry) => entry.category === name),
  })).filter((group) => group.entries.length > 0);
}

const ZONE_LABELS: Record<string, string> = {
  desk: "users.officeZoneWork",
  lounge: "users.roomLounge",
  meeting: "users.roomMeeting",
  presentation: "users.officePresentation",
  cafe: "users.roomCafe",
  armchair: "users.officeZonePrivate",
  arcade: "users.gameArcade",
  plant: "users.officeAddPlant",
  "today-tasks": "users.officeWidgetToday",
  "mini-kanban": "users.officeWidgetKanban",
  "upcoming-deadlines": "users.officeWidgetDeadlines",
  "sticky-note": "users.officeWidgetNote",
  pomodoro: "users.officeWidgetPomodoro",
  "task-radar": "users.officeWidgetTaskRadar",
  presence: "users.officeWidgetPresence",
};

/** The key of an item type's label: the zone's name, else its catalogue entry's. */
export function itemTypeLabelKey(type: string): string {
  return ZONE_LABELS[type] ?? FURNITURE_CATALOGUE.find((entry) => entry.type === type)?.label ?? type;
}
