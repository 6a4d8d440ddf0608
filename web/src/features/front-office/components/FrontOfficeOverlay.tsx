// The front office: the current space as a grid of room cards and personal
// widgets over the live floor. A click enters a room; a double click zooms
// into its card and opens the room page.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { X } from "lucide-react";
import { readAppearance, type OfficeRoom, type OfficeRuntime } from "@/features/office";
import { roomAgents } from "@/features/room-chat";
import { backendClient } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { avatarStrip, cardColours, STRIP_AVATAR } from "../model/cards";
import { APPEND_CELL, gridColumns, neighbourCell, type GridCell } from "../model/grid";
import { useFrontOfficeGrid } from "../model/useFrontOfficeGrid";
import { WIDGET_LABELS, WIDGET_TYPES, type WidgetType } from "../model/widgets";
import { RoomPage } from "./RoomPage";
import { WidgetCard, type PresentPerson } from "./WidgetCard";

const ZOOM_MS = 550;
const ZOOM_EASING = "cubic-bezier(0.3333333333, 0, 0.6666666667, 1)";
const CLICK_DELAY_MS = 300;
const DRAG_START_PX = 6;

export type Occupant = PresentPerson & { roomId: string };

/** Who is in each room: the roster's rows, the user in the occupied room, and the agents of each room's teams. */
export function officeOccupants(runtime: OfficeRuntime): Occupant[] {
  const list: Occupant[] = [];
  const seen = new Set<string>();
  const add = (occupant: Occupant) => {
    const key = `${occupant.roomId}:${occupant.id}`;
    if (seen.has(key)) return;
    seen.add(key);
    list.push(occupant);
  };
  const occupied = runtime.collaboration.occupiedRoomId;
  for (const row of runtime.roster) {
    if (row.user_id === runtime.userId && occupied) continue;
    add({ id: row.user_id, name: row.name, kind: "human", roomId: row.room_id });
  }
  const self = runtime.data.people.find((person) => person.id === runtime.userId);
  if (occupied) add({ id: runtime.userId, name: self?.name ?? "", kind: "human", roomId: occupied });
  for (const room of runtime.data.rooms)
    for (const agent of roomAgents(runtime, room.id)) add({ ...agent, kind: "agent", roomId: room.id });
  return list;
}

function AddMenu({
  label,
  onAdd,
  canAddRoom,
}: {
  label: string;
  onAdd: (choice: "room" | WidgetType) => void;
  canAddRoom: boolean;
}) {
  const t = useTranslate();
  return (
    <select
      aria-label={label}
      className="rounded border bg-white px-1 text-xs"
      value=""
      onChange={(event) => event.target.value && onAdd(event.target.value as "room" | WidgetType)}
    >
      <option value="">{label}</option>
      {canAddRoom ? <option value="room">{t("frontOffice.newRoom")}</option> : null}
      {WIDGET_TYPES.map((type) => (
        <option key={type} value={type}>
          {t(WIDGET_LABELS[type])}
        </option>
      ))}
    </select>
  );
}

type FrontOfficeProps = { runtime: OfficeRuntime; onClose: () => void };

export function FrontOfficeOverlay({ runtime, onClose }: FrontOfficeProps) {
  const t = useTranslate();
  const space = runtime.navigation.space;
  const rooms = useMemo(() => {
    const order = new Map(runtime.data.grid_layouts.map((layout) => [layout.room_id, layout]));
    return runtime.data.rooms
      .filter((room) => room.space_id === space?.id && !room.archived_at)
      .map((room) => ({ room, layout: order.get(room.id) ?? null }))
      .sort((a, b) => (a.layout?.sort_order ?? 0) - (b.layout?.sort_order ?? 0));
  }, [runtime.data, space?.id]);
  const gridRooms = useMemo(() => rooms.map(({ room, layout }) => ({ id: room.id, layout })), [rooms]);
  const canMoveRooms = !!space?.can_manage;
  const grid = useFrontOfficeGrid({
    userId: runtime.userId,
    accountId: runtime.data.account_id,
    gridScope: `space:${space?.id ?? ""}`,
    widgetScope: `space:${space?.id ?? ""}`,
    rooms: gridRooms,
    canMoveRooms,
    saveRoomOrder: async (order, cells) => {
      if (!space) return false;
      const roomCells = cells.filter((cell) => cell.content?.kind === "room");
      await runtime.save(space.id, "grid", roomCells);
      return runtime.run(async () => {
        for (const [index, id] of order.entries()) {
          const layout = rooms.find((entry) => entry.room.id === id)?.layout;
          if (!layout || layout.sort_order === index) continue;
          const { error } = await backendClient.rpc("office_save_grid_layout", {
            p_room_id: id,
            p_expected_revision: layout.revision,
            p_sort_order: index,
            p_width: layout.width,
            p_height: layout.height,
          });
          if (error) throw error;
        }
        await runtime.reload();
      });
    },
    resizeRoom: (layout, dimension) =>
      runtime.run(async () => {
        const toggled = (value: number) => (value === 1 ? 2 : 1);
        const { error } = await backendClient.rpc("office_save_grid_layout", {
          p_room_id: layout.room_id,
          p_expected_revision: layout.revision,
          p_sort_order: layout.sort_order,
          p_width: dimension === "width" ? toggled(layout.width) : layout.width,
          p_height: dimension === "height" ? toggled(layout.height) : layout.height,
        });
        if (error) throw error;
        await runtime.reload();
      }),
  });
  const occupants = officeOccupants(runtime);
  const [editing, setEditing] = useState(false);
  const [moving, setMoving] = useState(false);
  const [pageRoom, setPageRoom] = useState<OfficeRoom | null>(null);
  const [zoom, setZoom] = useState<{ scale: number; x: number; y: number } | null>(null);
  const frame = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(960);
  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    setWidth(element.clientWidth);
    return () => observer.disconnect();
  }, [space?.id]);
  const columns = gridColumns(width);
  const clickTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (clickTimer.current && clearTimeout(clickTimer.current)), []);
  const canEdit = canMoveRooms || !!runtime.data.account_id;

  const enter = (room: OfficeRoom, card: HTMLElement | null) => {
    runtime.navigation.openRoom(room.id);
    if (!card || !frame.current) return;
    const scene = frame.current.getBoundingClientRect();
    const box = card.getBoundingClientRect();
    const scale = Math.max(scene.width / box.width, scene.height / box.height);
    const x = scene.left + scene.width / 2 - (box.left + box.width / 2);
    const y = scene.top + scene.height / 2 - (box.top + box.height / 2);
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    setZoom({ scale, x, y });
    setTimeout(() => setPageRoom(room), reduced ? 0 : ZOOM_MS);
  };
  const leaveRoomPage = () => {
    setPageRoom(null);
    setZoom(null);
  };
  const activate = (room: OfficeRoom, card: HTMLElement, clicks: number) => {
    if (editing) return;
    if (clickTimer.current) clearTimeout(clickTimer.current);
    clickTimer.current = null;
    if (clicks >= 2) return enter(room, card);
    clickTimer.current = setTimeout(() => runtime.navigation.openRoom(room.id), CLICK_DELAY_MS);
  };

  // Dragging by the handle, or arrow keys on it.
  const drag = useRef<{ cellId: string; x: number; y: number; started: boolean } | null>(null);
  const ids = [...grid.cells.map((cell) => cell.id), APPEND_CELL];
  const onHandleDown = (event: PointerEvent, cellId: string) => {
    if (event.button !== 0) return;
    drag.current = { cellId, x: event.clientX, y: event.clientY, started: false };
    (event.target as Element).setPointerCapture?.(event.pointerId);
  };
  const onHandleMove = (event: PointerEvent) => {
    const current = drag.current;
    if (!current || current.started) return;
    if (Math.hypot(event.clientX - current.x, event.clientY - current.y) >= DRAG_START_PX) {
      current.started = true;
      setMoving(true);
    }
  };
  const onHandleUp = (event: PointerEvent) => {
    const current = drag.current;
    drag.current = null;
    setMoving(false);
    if (!current?.started) return;
    const under = document.elementsFromPoint(event.clientX, event.clientY);
    const target = under.map((element) => element.closest("[data-cell-id]")).find(Boolean);
    const targetId = target?.getAttribute("data-cell-id");
    if (targetId && targetId !== current.cellId) void grid.move(current.cellId, targetId);
  };
  const onHandleKey = (event: KeyboardEvent, cellId: string) => {
    const target = neighbourCell(ids, cellId, event.key, columns);
    if (!target) return;
    event.preventDefault();
    void grid.move(cellId, target);
  };

  // A new room from the grid lands in the cell it was added from; its look is then set in the room's dialog.
  const addRoom = async (cellId: string | null) => {
    if (!space) return;
    let roomId: string | null = null;
    const created = await runtime.run(async () => {
      const { data, error } = await backendClient.rpc("office_create_room", {
        p_space_id: space.id,
        p_name: t("frontOffice.newRoom"),
        p_kind: "work",
        p_access_mode: "inherit",
        p_team_ids: [],
        p_associated_team_ids: [],
      });
      if (error) throw error;
      roomId = typeof data === "string" ? data : ((data as { id?: string } | null)?.id ?? null);
    });
    if (!created || !roomId) return;
    grid.prepareRoom(cellId, roomId);
    await runtime.reload();
    runtime.setManagement({ initial: { kind: "room", id: roomId, spaceId: space.id } });
  };
  const add = (choice: "room" | WidgetType, cellId: string | null) => {
    if (choice === "room") void addRoom(cellId);
    else void grid.addWidget(choice, cellId);
  };

  const present = (roomId: string) => occupants.filter((occupant) => occupant.roomId === roomId);
  const spacePeople = new Set(
    occupants.filter((o) => o.kind === "human" && rooms.some((r) => r.room.id === o.roomId)).map((o) => o.id),
  ).size;
  const spaceLook = readAppearance(runtime.document(space?.id ?? "", "appearance")?.value, "common");
  const spaceColours = cardColours(spaceLook.wallColor);

  const cellStyle = (cell: GridCell) => ({
    gridColumn: `span ${Math.min(columns, cell.width)}`,
    gridRow: `span ${cell.height}`,
  });
  const editControls = (cell: GridCell, name: string) => (
    <div className="flex flex-wrap gap-1 text-[11px]">
      <button
        type="button"
        className="cursor-grab rounded border bg-white/80 px-1"
        aria-label={t("frontOffice.move", { name })}
        aria-description={t("frontOffice.moveHint")}
        onPointerDown={(event) => onHandleDown(event, cell.id)}
        onPointerMove={onHandleMove}
        onPointerUp={onHandleUp}
        onKeyDown={(event) => onHandleKey(event, cell.id)}
      >
        ⠿
      </button>
      <button
        type="button"
        className="rounded border bg-white/80 px-1"
        onClick={() => void grid.resize(cell.id, "width")}
      >
        {t(cell.width === 1 ? "frontOffice.widen" : "frontOffice.narrow", { name })}
      </button>
      <button
        type="button"
        className="rounded border bg-white/80 px-1"
        onClick={() => void grid.resize(cell.id, "height")}
      >
        {t(cell.height === 1 ? "frontOffice.taller" : "frontOffice.shorter", { name })}
      </button>
      {cell.content?.kind === "widget" ? (
        <button
          type="button"
          className="rounded border bg-white/80 px-1"
          onClick={() => void grid.removeWidget(cell.content!.id)}
        >
          {t("frontOffice.remove", { name })}
        </button>
      ) : null}
    </div>
  );

  return (
    <div
      className="fixed inset-0 z-40 flex flex-col overflow-hidden"
      style={{ background: "rgb(255 255 255 / 95%)" }}
      data-testid="front-office"
    >
      <h1 className="sr-only">{t("frontOffice.office")}</h1>
      <header className="flex items-center gap-2 px-4 py-2">
        <h2 className="text-lg font-semibold">{t("frontOffice.title")}</h2>
        {!pageRoom && canEdit ? (
          <button
            type="button"
            className="rounded-full border px-3 py-1 text-sm"
            aria-pressed={editing}
            onClick={() => setEditing(!editing)}
          >
            {editing ? t("users.officeDone") : t("users.officeEdit")}
          </button>
        ) : null}
        {editing && !pageRoom ? (
          <div className="flex items-center gap-2" role="toolbar" aria-label={t("frontOffice.editBar")}>
            {canMoveRooms ? (
              <button
                type="button"
                className="rounded border px-2 text-sm"
                onClick={() => runtime.setManagement({ initial: { kind: "space", id: space?.id ?? null } })}
              >
                {t("frontOffice.manageSpaces")}
              </button>
            ) : null}
            <AddMenu label={t("frontOffice.add")} canAddRoom={canMoveRooms} onAdd={(choice) => add(choice, null)} />
          </div>
        ) : null}
        <button type="button" className="ml-auto" aria-label={t("frontOffice.close")} onClick={onClose}>
          <X className="h-5 w-5" />
        </button>
      </header>
      {editing ? (
        <p className="sr-only" aria-live="polite">
          {moving ? t("frontOffice.moving") : t("frontOffice.ready")}
        </p>
      ) : null}
      {!space ? (
        <p className="p-6 text-slate-600">{runtime.error ?? t("frontOffice.preparingOffice")}</p>
      ) : (
        <div ref={frame} className="relative flex-1 overflow-auto p-4">
          <div
            className="grid gap-3"
            style={{
              gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
              gridAutoRows: "180px",
              transform: zoom ? `translate(${zoom.x}px, ${zoom.y}px) scale(${zoom.scale})` : "none",
              transition: `transform ${ZOOM_MS}ms ${ZOOM_EASING}`,
            }}
          >
            <section
              className="flex flex-col justify-between rounded-xl p-3 shadow"
              style={{
                gridColumn: `span ${Math.min(columns, 2)}`,
                background: spaceColours.base,
                color: spaceColours.ink,
              }}
              aria-label={t("frontOffice.space", { name: space.name })}
            >
              <h3 className="text-xl font-semibold">{space.name}</h3>
              <p className="text-sm">
                {spacePeople} {spacePeople === 1 ? t("frontOffice.presentOne") : t("frontOffice.presentMany")}
              </p>
            </section>
            {grid.cells.map((cell) => {
              if (!cell.content)
                return (
                  <div
                    key={cell.id}
                    data-cell-id={cell.id}
                    style={cellStyle(cell)}
                    className={`rounded-xl border-2 border-dashed ${editing ? "flex flex-col items-center justify-center gap-1" : "border-transparent"}`}
                  >
                    {editing ? (
                      <>
                        <AddMenu
                          label={t("frontOffice.addBox")}
                          canAddRoom={canMoveRooms}
                          onAdd={(choice) => add(choice, cell.id)}
                        />
                        <button
                          type="button"
                          className="text-xs underline"
                          onClick={() => void grid.removeSpace(cell.id)}
                        >
                          {t("frontOffice.removeSpace")}
                        </button>
                      </>
                    ) : null}
                  </div>
                );
              if (cell.content.kind === "widget") {
                const widget = grid.widgets.find((item) => item.id === cell.content!.id);
                if (!widget) return null;
                const name = widget.label?.trim() || t(WIDGET_LABELS[widget.type]);
                return (
                  <div key={cell.id} data-cell-id={cell.id} style={cellStyle(cell)} className="flex flex-col gap-1">
                    {editing ? editControls(cell, name) : null}
                    <div className="min-h-0 flex-1">
                      <WidgetCard
                        widget={widget}
                        editing={editing}
                        present={occupants.filter((o) => rooms.some((r) => r.room.id === o.roomId))}
                        update={(patch) => void grid.updateWidget(widget.id, patch)}
                      />
                    </div>
                  </div>
                );
              }
              const entry = rooms.find((item) => item.room.id === cell.content!.id);
              if (!entry) return null;
              return (
                <RoomCard
                  key={cell.id}
                  cell={cell}
                  style={cellStyle(cell)}
                  room={entry.room}
                  appearance={runtime.document(entry.room.id, "appearance", true)?.value}
                  people={present(entry.room.id).filter((o) => o.kind === "human")}
                  selfId={runtime.userId}
                  editing={editing}
                  controls={editing && canMoveRooms ? editControls(cell, entry.room.name) : null}
                  onActivate={activate}
                  onEnterNow={(card) => enter(entry.room, card)}
                />
              );
            })}
            {editing ? (
              <div
                data-cell-id={APPEND_CELL}
                className="flex items-center justify-center rounded-xl border-2 border-dashed"
              >
                <AddMenu label={t("frontOffice.add")} canAddRoom={canMoveRooms} onAdd={(choice) => add(choice, null)} />
              </div>
            ) : null}
          </div>
          {pageRoom ? (
            <RoomPage runtime={runtime} room={pageRoom} occupants={present(pageRoom.id)} onExit={leaveRoomPage} />
          ) : null}
        </div>
      )}
    </div>
  );
}

type RoomCardProps = {
  cell: GridCell;
  style: React.CSSProperties;
  room: OfficeRoom;
  appearance: unknown;
  people: readonly Occupant[];
  selfId: string;
  editing: boolean;
  controls: React.ReactNode;
  onActivate: (room: OfficeRoom, card: HTMLElement, clicks: number) => void;
  onEnterNow: (card: HTMLElement) => void;
};

function RoomCard({
  cell,
  style,
  room,
  appearance,
  people,
  selfId,
  editing,
  controls,
  onActivate,
  onEnterNow,
}: RoomCardProps) {
  const t = useTranslate();
  const card = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLDivElement>(null);
  const [stripSize, setStripSize] = useState({ width: 160, height: STRIP_AVATAR });
  useEffect(() => {
    const element = strip.current;
    if (!element) return;
    const observer = new ResizeObserver(() =>
      setStripSize({ width: element.clientWidth, height: element.clientHeight }),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const look = readAppearance(appearance, room.kind);
  const colours = cardColours(look.wallColor);
  const ordered = [...people].sort((a, b) => (a.id === selfId ? -1 : b.id === selfId ? 1 : a.id.localeCompare(b.id)));
  const { shown, more } = avatarStrip(stripSize.width, stripSize.height, ordered.length);
  const count = new Set(people.map((person) => person.id)).size;
  return (
    <div
      ref={card}
      data-cell-id={cell.id}
      data-testid="front-office-room"
      data-room-id={room.id}
      style={{
        ...style,
        ["--grid-room-base" as string]: colours.base,
        ["--grid-room-bg" as string]: colours.base,
        ["--grid-room-ink" as string]: colours.ink,
        background: "var(--grid-room-bg)",
        color: "var(--grid-room-ink)",
      }}
      className="flex flex-col justify-between rounded-xl p-3 shadow"
    >
      {controls}
      <button
        type="button"
        className="text-left text-lg font-semibold"
        aria-label={
          editing ? t("frontOffice.select", { name: room.name }) : t("frontOffice.enter", { name: room.name })
        }
        onClick={(event) => {
          if (event.detail === 0) onEnterNow(card.current!);
          else onActivate(room, card.current!, event.detail);
        }}
      >
        {room.name}
      </button>
      <p className="text-sm">
        {count} {count === 1 ? t("frontOffice.personOne") : t("frontOffice.personMany")}
      </p>
      <div ref={strip} className="flex h-8 items-center" data-testid="front-office-avatars">
        {ordered.slice(0, shown).map((person, index) => (
          <span
            key={person.id}
            title={person.name}
            className="flex h-8 w-8 items-center justify-center rounded-full border-2 border-white bg-slate-600 text-xs text-white"
            style={{ marginLeft: index === 0 ? 0 : -6 }}
          >
            {person.name.slice(0, 1).toUpperCase()}
          </span>
        ))}
        {more > 0 ? (
          <button
            type="button"
            className="ml-1 flex h-8 min-w-8 items-center justify-center rounded-full bg-white/80 px-1 text-xs text-slate-800"
            aria-label={t("frontOffice.showEveryone", { name: room.name })}
            onClick={() => onEnterNow(card.current!)}
          >
            +{more}
          </button>
        ) : null}
      </div>
    </div>
  );
}
