// The web side of calls: the native engine's local tracks, their previews and the call quality settings.
export * from "./model/callQuality";
export * from "./model/nativeCapture";
export { NativeVideoPreview } from "./components/NativeVideoPreview";
export { CallsProvider, useCallState, type CallsContextValue } from "./components/CallsProvider";
export { isCallPhaseActive, type CallPeer, type CallState } from "./model/callsController";
