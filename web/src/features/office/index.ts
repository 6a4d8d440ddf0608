// The live office: its structure and runtime, the floor in three styles, presence, seats and walking.
// Its code loads when the workspace shows the office.
export { OfficeStructureView } from "./components/OfficeStructureViewLazy";
export type { OfficeStructureViewProps } from "./components/OfficeStructureView";
export { prepareOffice } from "./components/prepareOffice";
export type { OfficeRuntime, RoomRequest } from "./runtime/OfficeRuntime";
export type { OfficeRoom, OfficeStructure, RoomParticipant, RosterEntry } from "./runtime/officeTypes";
export type { PresenceSession, ChatSignalListener } from "./runtime/useOfficePresence";
export {
  registerOfficeFloorLayer,
  type FloorLayerPerson,
  type FloorLayerProps,
  type FloorOverflowPerson,
} from "./floor/floorLayers";
export { readAppearance } from "./model/roomAppearance";
export { RoomCallFloorLayer } from "./media/RoomCallFloorLayer";
export { arcadeGathering, type ArcadeGathering } from "./model/arcadeZone";
