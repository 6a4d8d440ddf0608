// Edit mode of the floor: the plan editor of the whole space with the edit
// toolbar; new furniture lands in the middle of the room being furnished.
import { useCallback, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { EditToolbar } from "../editor/EditToolbar";
import { PlanEditor, type PlanRoom } from "../editor/PlanEditor";
import { itemTypeLabelKey, type CatalogueEntry } from "../model/furnitureCatalogue";
import type { OfficeItem } from "../model/officeItems";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { Floor } from "./useFloor";
import { useOfficeLayout } from "./useOfficeLayout";

export function FloorEditor({ runtime, floor }: { runtime: OfficeRuntime; floor: Floor }) {
  const t = useTranslate();
  const layout = useOfficeLayout(runtime, floor);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [furnishing, setFurnishing] = useState<string | null>(runtime.room?.id ?? null);
  const rooms: PlanRoom[] = layout.rooms.map((room) => ({
    ...room,
    name: floor.rooms.find((candidate) => candidate.id === room.id)?.name ?? "",
    floorColor: floor.rooms.find((candidate) => candidate.id === room.id)?.floorColor ?? "#faf8f4",
  }));
  const selected = floor.items.find((item) => item.id === selectedId) ?? null;
  const label = useCallback((item: OfficeItem) => item.label ?? t(itemTypeLabelKey(item.type)), [t]);
  const end = useCallback(() => {
    runtime.setEditing(false);
    if (furnishing) runtime.navigation.openRoom(furnishing);
  }, [runtime, furnishing]);

  const add = (entry: CatalogueEntry) => {
    const room = layout.rooms.find((candidate) => candidate.id === furnishing && candidate.canEdit);
    if (!room) return;
    const snap = (value: number) => Math.round(value / 20) * 20;
    const item = layout.addItem(entry.type, snap(room.x + room.w / 2), snap(room.y + room.h / 2), {
      ...entry.options,
      roomId: room.id,
    });
    if (item) setSelectedId(item.id);
  };

  return (
    <PlanEditor
      rooms={rooms}
      items={floor.items}
      selectedItemId={selectedId}
      activeRoomId={furnishing}
      saveRoomBounds={layout.saveRoomBounds}
      moveItem={layout.moveItem}
      onSelectRoom={setFurnishing}
      onSelectItem={setSelectedId}
      label={label}
      toolbar={<EditToolbar layout={layout} selected={selected} onAdd={add} onSelect={setSelectedId} onEnd={end} />}
    />
  );
}
