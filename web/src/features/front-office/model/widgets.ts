// The personal widgets of a grid: notes, timers, presence and task lists a
// person keeps for a space or a room page.
import { parsePomodoro, type PomodoroState } from "./pomodoro";

export const WIDGET_TYPES = [
  "today-tasks",
  "mini-kanban",
  "upcoming-deadlines",
  "sticky-note",
  "pomodoro",
  "task-radar",
  "presence",
] as const;
export type WidgetType = (typeof WIDGET_TYPES)[number];

export const WIDGET_LABELS: Record<WidgetType, string> = {
  "today-tasks": "users.officeWidgetToday",
  "mini-kanban": "users.officeWidgetKanban",
  "upcoming-deadlines": "users.officeWidgetDeadlines",
  "sticky-note": "users.officeWidgetNote",
  pomodoro: "users.officeWidgetPomodoro",
  "task-radar": "users.officeWidgetTaskRadar",
  presence: "users.officeWidgetPresence",
};

export const NOTE_COLOURS = { sand: "#ece4bf", sage: "#dee6d9", blue: "#dce2eb", red: "#e8c9c5" } as const;
export type NoteColour = keyof typeof NOTE_COLOURS;
const NOTE_ORDER = Object.keys(NOTE_COLOURS) as NoteColour[];
export const nextNoteColour = (colour: NoteColour): NoteColour =>
  NOTE_ORDER[(NOTE_ORDER.indexOf(colour) + 1) % NOTE_ORDER.length];

export type WidgetTask = { id: string; title: string; column: "queue" | "run" | "done"; dueDate?: string | null };
export type WidgetItem = {
  id: string;
  type: WidgetType;
  x: number;
  y: number;
  showInOffice: false;
  label?: string;
  content?: string;
  noteColor?: NoteColour;
  timer?: PomodoroState;
  tasks?: WidgetTask[];
  presenceFilter?: "both" | "agents" | "people";
};

export const MAX_LABEL = 60;
export const MAX_NOTE = 4000;

/** The stored widgets, each read leniently; anything that is not a widget is left out. */
export function parseWidgets(raw: string | null): WidgetItem[] {
  let value: unknown;
  try {
    value = raw ? JSON.parse(raw) : [];
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: Record<string, unknown>) => {
    if (typeof entry !== "object" || entry === null || typeof entry.id !== "string") return [];
    if (!WIDGET_TYPES.includes(entry.type as WidgetType)) return [];
    const item: WidgetItem = {
      id: entry.id,
      type: entry.type as WidgetType,
      x: Number(entry.x) || 0,
      y: Number(entry.y) || 0,
      showInOffice: false,
    };
    if (typeof entry.label === "string") item.label = entry.label.slice(0, MAX_LABEL);
    if (typeof entry.content === "string") item.content = entry.content.slice(0, MAX_NOTE);
    if (typeof entry.noteColor === "string" && entry.noteColor in NOTE_COLOURS)
      item.noteColor = entry.noteColor as NoteColour;
    if (entry.type === "pomodoro") item.timer = parsePomodoro(entry.timer);
    if (Array.isArray(entry.tasks)) item.tasks = entry.tasks as WidgetTask[];
    if (entry.presenceFilter === "agents" || entry.presenceFilter === "people")
      item.presenceFilter = entry.presenceFilter;
    return [item];
  });
}

export const TASK_COLUMNS = [
  { id: "queue", label: "frontOffice.columnQueue", colour: "#e8d8a0" },
  { id: "run", label: "frontOffice.columnRun", colour: "#a7c6b2" },
  { id: "done", label: "frontOffice.columnDone", colour: "#a4bad8" },
] as const;

export const nextColumn = (column: WidgetTask["column"]): WidgetTask["column"] => (column === "queue" ? "run" : "done");
