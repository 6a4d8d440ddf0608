// The floor's edit operations: furniture changes committed through the
// furniture saver, room placements saved through the runtime under their
// revisions. Everything refuses rooms the user may not curate.
import { useCallback, useMemo } from "react";
import { callOfficeRpc } from "@/platform/backend";
import * as edits from "../model/editOperations";
import type { NewItemOptions, OfficeItem, OfficeItemType } from "../model/officeItems";
import type { FloorRoom } from "../model/roomGeometry";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { Floor } from "./useFloor";

export type OfficeLayout = ReturnType<typeof useOfficeLayout>;

const toGrid = (value: number) => Math.round(value / 100) * 100;

export function useOfficeLayout(runtime: OfficeRuntime, floor: Floor) {
  const editRooms = useMemo<edits.EditRoom[]>(
    () =>
      floor.rooms.map((room) => ({ id: room.id, x: room.x, y: room.y, w: room.w, h: room.h, canEdit: room.canCurate })),
    [floor.rooms],
  );
  const { items, commitItems } = floor;
  const commit = useCallback(
    (next: OfficeItem[] | null) => (next ? commitItems(next) : Promise.resolve(false)),
    [commitItems],
  );

  const saveRoomBounds = useCallback(
    (room: FloorRoom) => {
      const target = editRooms.find((candidate) => candidate.id === room.id);
      const layout = runtime.data.isometric_layouts.find((entry) => entry.room_id === room.id);
      if (!target?.canEdit) return Promise.resolve(false);
      return runtime.run(() =>
        callOfficeRpc("office_save_isometric_layout", {
          p_room_id: room.id,
          p_expected_revision: layout?.revision ?? 0,
          p_x: toGrid(room.x),
          p_y: toGrid(room.y),
          p_width: toGrid(room.w),
          p_height: toGrid(room.h),
          p_rotation: layout?.rotation ?? 0,
        }),
      );
    },
    [editRooms, runtime],
  );

  return {
    rooms: editRooms,
    items,
    canEdit: editRooms.some((room) => room.canEdit),
    canEditItem: (item: OfficeItem) => edits.canEditItem(item, editRooms),
    saveRoomBounds,
    addItem: (
      type: OfficeItemType,
      x: number,
      y: number,
      options: NewItemOptions & { roomId?: string | null } = {},
    ) => {
      const added = edits.addItem(items, editRooms, type, x, y, options);
      if (added) void commit(added.items);
      return added?.item ?? null;
    },
    moveItem: (item: OfficeItem) => commit(edits.moveItem(items, editRooms, item)),
    removeItem: (id: string) => commit(edits.removeItem(items, editRooms, id)),
    rotateItem: (id: string) => commit(edits.rotateItem(items, editRooms, id)),
    setAutoCall: (id: string, on: boolean) => commit(edits.setAutoCall(items, editRooms, id, on)),
    setZoneCapacity: (id: string, count: number) => commit(edits.setZoneCapacity(items, editRooms, id, count)),
    duplicateItem: (id: string) => {
      const copy = edits.duplicateItem(items, editRooms, id);
      if (copy) void commit(copy.items);
      return copy?.item ?? null;
    },
    moveRoom: (roomId: string, dx: number, dy: number) => {
      const room = floor.rooms.find((candidate) => candidate.id === roomId);
      if (!room || items.some((item) => item.teamId === roomId && !edits.canEditItem(item, editRooms)))
        return Promise.resolve(false);
      const offsets = edits.clampRoomMove(items, roomId, dx, dy);
      if (!offsets || (toGrid(offsets.dx) === 0 && toGrid(offsets.dy) === 0)) return Promise.resolve(false);
      return saveRoomBounds({ ...room, x: room.x + offsets.dx, y: room.y + offsets.dy });
    },
  };
}
