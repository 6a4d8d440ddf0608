// The front office grid: the personal cells of a space or room page, put in
// line with the rooms and widgets there are, and the changes a user makes to
// them. Room cards sit where the person put them, but in the shared order.
export type GridContentKind = "room" | "widget";
export type GridContent = { kind: GridContentKind; id: string };
export type GridCell = { id: string; content: GridContent | null; width: number; height: number };
export type RoomGridLayout = { room_id: string; sort_order: number; width: number; height: number; revision: number };
export type GridWidgetRef = { id: string; type: string };
export type PreparedCell = { cellId: string; content: GridContent } | null;

export const APPEND_CELL = "grid-add-room";
export const DUPLICATE_CELLS = "La griglia contiene posizioni duplicate.";
const MAX_SPAN = 12;

const contentKey = (content: GridContent) => `${content.kind}:${content.id}`;

/** Why the cells may not be stored, or null: ids present and distinct, contents distinct, spans 1-12. */
export function cellsProblem(cells: readonly GridCell[]): string | null {
  const ids = new Set<string>();
  const contents = new Set<string>();
  for (const cell of cells) {
    const span = (value: number) => Number.isInteger(value) && value >= 1 && value <= MAX_SPAN;
    if (!cell.id || ids.has(cell.id) || !span(cell.width) || !span(cell.height)) return DUPLICATE_CELLS;
    ids.add(cell.id);
    if (cell.content) {
      if (contents.has(contentKey(cell.content))) return DUPLICATE_CELLS;
      contents.add(contentKey(cell.content));
    }
  }
  return null;
}

/** The stored cells, or none when the document is not valid JSON or breaks the rules: the grid starts over. */
export function parseCells(raw: string | null): GridCell[] {
  if (!raw) return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const cells: GridCell[] = [];
  for (const entry of value as Array<Record<string, unknown>>) {
    if (typeof entry !== "object" || entry === null || typeof entry.id !== "string") return [];
    const content = entry.content as Record<string, unknown> | null;
    const valid =
      content === null ||
      (typeof content === "object" &&
        (content.kind === "room" || content.kind === "widget") &&
        typeof content.id === "string");
    if (!valid) return [];
    cells.push({
      id: entry.id,
      content: content ? { kind: content.kind as GridContentKind, id: content.id as string } : null,
      width: Number(entry.width),
      height: Number(entry.height),
    });
  }
  return cellsProblem(cells) ? [] : cells;
}

function freeId(cells: readonly GridCell[], base: string): string {
  const taken = new Set(cells.map((cell) => cell.id));
  if (!taken.has(base)) return base;
  for (let counter = 2; ; counter += 1) if (!taken.has(`${base}:${counter}`)) return `${base}:${counter}`;
}

/**
 * The cells for these rooms (in shared order) and widgets: cells of what is
 * gone empty out, what has no cell gets the prepared one or a new one at the
 * end, and the k-th room cell shows the k-th room with its shared size.
 */
export function reconcileCells(
  stored: readonly GridCell[],
  rooms: readonly { id: string; layout: RoomGridLayout | null }[],
  widgets: readonly GridWidgetRef[],
  prepared: PreparedCell = null,
): GridCell[] {
  const wanted = new Map<string, GridCell["content"] & { width: number; height: number }>();
  for (const room of rooms) wanted.set(`room:${room.id}`, { kind: "room", id: room.id, width: 1, height: 1 });
  for (const widget of widgets) {
    const size = widget.type === "mini-kanban" ? 2 : 1;
    wanted.set(`widget:${widget.id}`, { kind: "widget", id: widget.id, width: size, height: size });
  }
  let cells: GridCell[] = stored.map((cell) =>
    cell.content && wanted.has(contentKey(cell.content)) ? cell : { ...cell, content: null },
  );
  const placed = new Set(cells.flatMap((cell) => (cell.content ? [contentKey(cell.content)] : [])));
  for (const [key, want] of wanted) {
    if (placed.has(key)) continue;
    const content: GridContent = { kind: want.kind, id: want.id };
    const target =
      prepared && contentKey(prepared.content) === key
        ? cells.find((cell) => cell.id === prepared.cellId && !cell.content)
        : undefined;
    if (target) cells = cells.map((cell) => (cell === target ? { ...cell, content } : cell));
    else cells = [...cells, { id: freeId(cells, key), content, width: want.width, height: want.height }];
  }
  let roomIndex = 0;
  return cells.map((cell) => {
    if (cell.content?.kind !== "room") return cell;
    const room = rooms[roomIndex++];
    const layout = room.layout;
    return {
      ...cell,
      content: { kind: "room", id: room.id },
      ...(layout ? { width: layout.width, height: layout.height } : {}),
    };
  });
}

export const isRoomCell = (cell: GridCell | undefined) => cell?.content?.kind === "room";

/**
 * The cells after moving `sourceId` onto `targetId`: onto the append cell it
 * goes to the end and leaves an empty cell of its size behind; onto another
 * cell the two swap. Null when nothing moves.
 */
export function moveCell(cells: readonly GridCell[], sourceId: string, targetId: string): GridCell[] | null {
  const source = cells.find((cell) => cell.id === sourceId);
  if (!source || !source.content || sourceId === targetId) return null;
  if (targetId === APPEND_CELL) {
    const gap: GridCell = { id: freeId(cells, "empty"), content: null, width: source.width, height: source.height };
    return [...cells.map((cell) => (cell === source ? gap : cell)), source];
  }
  const sourceIndex = cells.indexOf(source);
  const targetIndex = cells.findIndex((cell) => cell.id === targetId);
  if (targetIndex < 0) return null;
  const next = [...cells];
  next[sourceIndex] = cells[targetIndex];
  next[targetIndex] = source;
  return next;
}

/** Puts the content in the given empty cell, or in a new 1 × 1 cell, taking it out of any other. */
export function placeContent(cells: readonly GridCell[], cellId: string | null, content: GridContent): GridCell[] {
  const key = contentKey(content);
  const cleared = cells.map((cell) =>
    cell.content && contentKey(cell.content) === key ? { ...cell, content: null } : cell,
  );
  const target = cleared.find((cell) => cell.id === cellId && !cell.content);
  if (target) return cleared.map((cell) => (cell === target ? { ...cell, content } : cell));
  return [...cleared, { id: freeId(cleared, key), content, width: 1, height: 1 }];
}

export function removeEmptyCell(cells: readonly GridCell[], cellId: string): GridCell[] {
  return cells.filter((cell) => cell.id !== cellId || cell.content !== null);
}

export function appendEmptyCell(cells: readonly GridCell[]): { cells: GridCell[]; cellId: string } {
  const cellId = freeId(cells, "empty");
  return { cells: [...cells, { id: cellId, content: null, width: 1, height: 1 }], cellId };
}

/** The dimension toggled between 1 and 2. */
export function resizeCell(cells: readonly GridCell[], cellId: string, dimension: "width" | "height"): GridCell[] {
  return cells.map((cell) => (cell.id === cellId ? { ...cell, [dimension]: cell[dimension] === 1 ? 2 : 1 } : cell));
}

/** The room order the cells show: the room ids in the order of the room cells. */
export const roomOrder = (cells: readonly GridCell[]) =>
  cells.flatMap((cell) => (cell.content?.kind === "room" ? [cell.content.id] : []));

/** Columns of a frame this wide: one per 240 px (a gap of 12 included), 1 to 6. */
export function gridColumns(frameWidth: number): number {
  return Math.min(6, Math.max(1, Math.floor((frameWidth + 12) / 240)));
}

/** The neighbour of a cell by arrow key: one cell left or right, or a row of columns up or down. */
export function neighbourCell(ids: readonly string[], id: string, key: string, columns: number): string | null {
  const index = ids.indexOf(id);
  const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns }[key];
  if (index < 0 || step === undefined) return null;
  const next = Math.min(ids.length - 1, Math.max(0, index + step));
  return next === index ? null : ids[next];
}
