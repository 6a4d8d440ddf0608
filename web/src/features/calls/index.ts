// The web side of calls: the native engine's local tracks, their previews and the call quality settings.
export * from "./model/callQuality";
export * from "./model/nativeCapture";
export { NativeVideoPreview } from "./components/NativeVideoPreview";
export { CallsProvider } from "./components/CallsProvider";
export { useCallState, type CallsContextValue } from "./components/callsContext";
export { isCallPhaseActive, type CallPeer, type CallState } from "./model/callsController";
export { NativePeerClient, type IceConfig, type PeerEvent } from "./model/nativePeer";
export { sfuIceServers } from "./model/iceServers";
