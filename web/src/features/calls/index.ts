// The web side of calls: the native engine's local tracks, their previews, the call quality settings,
// the calls controller and its panels, and what the office rooms use to run their zone calls.
export * from "./model/callQuality";
export * from "./model/nativeCapture";
export { NativeVideoPreview } from "./components/NativeVideoPreview";
export { ToolbarToggle } from "./components/ToolbarToggle";
export { CallsProvider } from "./components/CallsProvider";
export { useCallCoordination, useCallState, type CallsContextValue } from "./components/callsContext";
export { IDLE_CALL, isCallPhaseActive, type CallPeer, type CallState } from "./model/callsController";
export { NativePeerClient, type IceConfig, type PeerEvent } from "./model/nativePeer";
export { sfuIceServers } from "./model/iceServers";
export { captureNativeScreenStream, captureNativeStream } from "./model/callMedia";
export { createNativeStream, NativeMediaTrack, type NativeMediaStream } from "./model/nativeMedia";
export { roomMediaApi, type RoomMediaApi } from "./model/sfuApi";
export { SfuSession } from "./model/sfuSession";
export {
  CallCoordination,
  PRESENTATION_DEFAULTS,
  type PresentationParticipant,
  type PresentationRole,
  type RoomCallState,
} from "./model/callCoordination";
export * from "./model/presentationStage";
