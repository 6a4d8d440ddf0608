// Layers other features draw over the live floor (chat, people cards, games).
// They register here, so the floor needs no import of theirs.
import type { ComponentType } from "react";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";

/** A person on the floor, with the page point their avatar stands on. */
export type FloorLayerPerson = {
  id: string;
  kind: "human" | "agent";
  name: string;
  status: string;
  roomId: string;
  seatId: string | null;
  /** The item (zone) whose seat the person holds. */
  zoneId: string | null;
  /** The type of that item ("arcade", "desk", ...). */
  zoneType: string | null;
  self: boolean;
  /** Drawn inside a group of overlapping avatars, not on its own. */
  grouped: boolean;
  x: number;
  y: number;
};

/** Someone present in the active room without a seat there, so not drawn on the floor. */
export type FloorOverflowPerson = {
  id: string;
  kind: "human" | "agent";
  name: string;
  /** A person's e-mail; none for agents. */
  email: string | null;
  avatar: string | null;
  status: string;
};

export type FloorLayerProps = {
  runtime: OfficeRuntime;
  /** The people drawn on the floor now (none in the overview). */
  people: FloorLayerPerson[];
  /** The others of the active room without a seat (none in the overview or while editing). */
  overflow: FloorOverflowPerson[];
  /** The scale the avatars are drawn at. */
  avatarScale: number;
  suspended: boolean;
  /** How often the floor has asked for the grid view (a double click on empty floor); a layer offering it opens it when this grows. */
  gridRequests: number;
};

export type FloorLayer = ComponentType<FloorLayerProps>;

const layers = new Map<string, FloorLayer>();
const listeners = new Set<() => void>();
let version = 0;

function changed() {
  version += 1;
  for (const listener of listeners) listener();
}

/** Draws the layer over every live floor; the returned function takes it back. */
export function registerOfficeFloorLayer(id: string, layer: FloorLayer): () => void {
  layers.set(id, layer);
  changed();
  return () => {
    if (layers.get(id) !== layer) return;
    layers.delete(id);
    changed();
  };
}

export function officeFloorLayers(): Array<[string, FloorLayer]> {
  return [...layers.entries()];
}

export function subscribeOfficeFloorLayers(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function officeFloorLayersVersion(): number {
  return version;
}
