// Edit mode of the floor. In the 3D style the plan editor of the whole space
// takes the scene's place; the flat styles keep the floor and give its items
// handles in place (InPlaceEditor). Both share one session: the layout's
// operations, the selection, the room being furnished and the toolbar.
import { useCallback, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { EditToolbar } from "../editor/EditToolbar";
import { PlanEditor, type PlanRoom } from "../editor/PlanEditor";
import { itemTypeLabelKey, type CatalogueEntry } from "../model/furnitureCatalogue";
import type { OfficeItem } from "../model/officeItems";
import type { PlanPoint } from "../model/outlineHull";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import type { Floor } from "./useFloor";
import { useOfficeLayout } from "./useOfficeLayout";

const FURNITURE_GRID = 20;
const onGrid = (value: number) => Math.round(value / FURNITURE_GRID) * FURNITURE_GRID;

export type EditSession = ReturnType<typeof useEditSession>;

/**
 * One editing session. `addAt` says where a catalogue entry lands in the
 * furnished room (null: nowhere, nothing is added); by default its middle.
 */
export function useEditSession(runtime: OfficeRuntime, floor: Floor) {
  const t = useTranslate();
  const layout = useOfficeLayout(runtime, floor);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [furnishing, setFurnishing] = useState<string | null>(runtime.room?.id ?? null);
  const selected = floor.items.find((item) => item.id === selectedId) ?? null;
  const label = useCallback((item: OfficeItem) => item.label ?? t(itemTypeLabelKey(item.type)), [t]);
  const end = useCallback(() => {
    runtime.setEditing(false);
    if (furnishing) runtime.navigation.openRoom(furnishing);
  }, [runtime, furnishing]);
  const toolbar = (addAt?: () => PlanPoint | null) => {
    const add = (entry: CatalogueEntry) => {
      const room = layout.rooms.find((candidate) => candidate.id === furnishing && candidate.canEdit);
      if (!room) return;
      const at = addAt ? addAt() : { x: room.x + room.w / 2, y: room.y + room.h / 2 };
      if (!at) return;
      const item = layout.addItem(entry.type, onGrid(at.x), onGrid(at.y), { ...entry.options, roomId: room.id });
      if (item) setSelectedId(item.id);
    };
    return <EditToolbar layout={layout} selected={selected} onAdd={add} onSelect={setSelectedId} onEnd={end} />;
  };
  return { layout, selectedId, select: setSelectedId, furnishing, setFurnishing, label, toolbar };
}

export function FloorEditor({ runtime, floor }: { runtime: OfficeRuntime; floor: Floor }) {
  const session = useEditSession(runtime, floor);
  const { layout } = session;
  const rooms: PlanRoom[] = layout.rooms.map((room) => ({
    ...room,
    name: floor.rooms.find((candidate) => candidate.id === room.id)?.name ?? "",
    floorColor: floor.rooms.find((candidate) => candidate.id === room.id)?.floorColor ?? "#faf8f4",
  }));
  return (
    <PlanEditor
      rooms={rooms}
      items={floor.items}
      selectedItemId={session.selectedId}
      activeRoomId={session.furnishing}
      saveRoomBounds={layout.saveRoomBounds}
      moveItem={layout.moveItem}
      onSelectRoom={session.setFurnishing}
      onSelectItem={session.select}
      label={session.label}
      toolbar={session.toolbar()}
    />
  );
}
