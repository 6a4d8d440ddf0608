// One grid of the front office (a space's or a room page's): the person's
// widgets and cells for its scope, put in line with its rooms, and the
// changes the person may make to them.
import { useCallback, useEffect, useMemo, useRef } from "react";
import {
  appendEmptyCell,
  cellsProblem,
  isRoomCell,
  moveCell,
  parseCells,
  placeContent,
  reconcileCells,
  removeEmptyCell,
  resizeCell,
  roomOrder,
  type GridCell,
  type GridContent,
  type RoomGridLayout,
} from "./grid";
import { personalDocumentKey, usePersonalDocument } from "./personalDocument";
import { parseWidgets, type WidgetItem, type WidgetType } from "./widgets";

export type GridRoom = { id: string; layout: RoomGridLayout | null };

export type FrontOfficeGridSetup = {
  userId: string;
  accountId: string;
  /** "space:<id>" or "room:<id>" for the cells; the widgets' scope is "space:<id>" or the room id. */
  gridScope: string;
  widgetScope: string;
  rooms: readonly GridRoom[];
  canMoveRooms: boolean;
  /** Saves the new shared room order; resolves false when it failed. */
  saveRoomOrder: (roomIds: string[], cells: GridCell[]) => Promise<boolean>;
  /** Toggles a room's shared size; resolves false when it failed. */
  resizeRoom: (layout: RoomGridLayout, dimension: "width" | "height") => Promise<boolean>;
};

const validateCells = (cells: GridCell[]) => cellsProblem(cells);
const noProblem = () => null;

export function useFrontOfficeGrid(setup: FrontOfficeGridSetup) {
  const { userId, accountId } = setup;
  const widgetDoc = usePersonalDocument<WidgetItem[]>(
    accountId ? personalDocumentKey("widgets", userId, accountId, setup.widgetScope) : null,
    parseWidgets,
    noProblem,
  );
  const gridDoc = usePersonalDocument<GridCell[]>(
    accountId ? personalDocumentKey("grid", userId, accountId, setup.gridScope) : null,
    parseCells,
    validateCells,
  );
  const widgets = useMemo(() => parseWidgets(widgetDoc.raw), [widgetDoc.raw]);
  const prepared = useRef<{ cellId: string; content: GridContent } | null>(null);
  const rooms = setup.rooms;
  const reconcile = useCallback(
    (stored: GridCell[], widgetList: readonly WidgetItem[] = widgets) =>
      reconcileCells(stored, rooms, widgetList, prepared.current),
    [rooms, widgets],
  );
  const cells = useMemo(() => reconcile(parseCells(gridDoc.raw)), [reconcile, gridDoc.raw]);

  // A prepared room that now stands in its cell is stored there.
  useEffect(() => {
    const waiting = prepared.current;
    if (!waiting || waiting.content.kind !== "room") return;
    const placed = cells.find((cell) => cell.id === waiting.cellId && cell.content?.id === waiting.content.id);
    if (!placed) return;
    prepared.current = null;
    void gridDoc.change(() => cells);
  }, [cells, gridDoc]);

  const writeCells = (next: (current: GridCell[]) => GridCell[]) => gridDoc.change((stored) => next(reconcile(stored)));

  const move = async (sourceId: string, targetId: string) => {
    const source = cells.find((cell) => cell.id === sourceId);
    const target = cells.find((cell) => cell.id === targetId);
    const next = moveCell(cells, sourceId, targetId);
    if (!next) return false;
    if (isRoomCell(source) || isRoomCell(target)) {
      if (!setup.canMoveRooms) return false;
      const before = roomOrder(cells).join(",");
      // The room cells keep their room while moving: the order they show is the new shared order.
      const order = next.flatMap((cell) => (cell.content?.kind === "room" ? [cell.content.id] : []));
      if (order.join(",") !== before && !(await setup.saveRoomOrder(order, next))) return false;
    }
    return gridDoc.change(() => next);
  };

  const resize = async (cellId: string, dimension: "width" | "height") => {
    const cell = cells.find((entry) => entry.id === cellId);
    if (!cell) return false;
    const layout =
      cell.content?.kind === "room" ? (rooms.find((room) => room.id === cell.content!.id)?.layout ?? null) : null;
    if (cell.content?.kind === "room") {
      if (!setup.canMoveRooms || !layout) return false;
      return setup.resizeRoom(layout, dimension);
    }
    return writeCells((current) => resizeCell(current, cellId, dimension));
  };

  const addWidget = async (type: WidgetType, cellId: string | null) => {
    const id = crypto.randomUUID();
    const content: GridContent = { kind: "widget", id };
    prepared.current = cellId ? { cellId, content } : null;
    const item: WidgetItem = { id, type, x: 0, y: 0, showInOffice: false };
    const added = await widgetDoc.change((current) => [...current, item]);
    if (!added) return false;
    const placed = await writeCells((current) => placeContent(current, cellId, content));
    prepared.current = null;
    return placed;
  };

  const updateWidget = (id: string, patch: Partial<WidgetItem>) =>
    widgetDoc.change((current) => current.map((item) => (item.id === id ? { ...item, ...patch } : item)));
  const removeWidget = (id: string) => widgetDoc.change((current) => current.filter((item) => item.id !== id));

  return {
    cells,
    widgets,
    move,
    resize,
    addWidget,
    updateWidget,
    removeWidget,
    addEmptyCell: () => writeCells((current) => appendEmptyCell(current).cells),
    removeSpace: (cellId: string) => writeCells((current) => removeEmptyCell(current, cellId)),
    /** Remembers the empty cell a new room goes into. */
    /** Remembers the empty cell a new room goes into once it exists. */
    prepareRoom: (cellId: string | null, roomId: string) => {
      prepared.current = cellId ? { cellId, content: { kind: "room", id: roomId } } : null;
    },
    // A write that repeats a room is refused (its toast shows) and the stored cells stay.
    writeCells: (next: GridCell[]) => gridDoc.change(() => next),
  };
}
