// The live office: its structure and runtime, the floor in three styles, presence, seats and walking.
export { OfficeStructureView, type OfficeStructureViewProps } from "./components/OfficeStructureView";
export { OfficeRuntimeProvider, useOfficeRuntime, type OfficeRuntime, type RoomRequest } from "./runtime/OfficeRuntime";
export { parseOfficeItems, type OfficeItem } from "./model/officeItems";
