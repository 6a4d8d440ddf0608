// Prototype documents: one self-contained HTML page per version, made safe
// and small before it is stored, and shown only inside a locked-down frame.
export * from "./model/limits";
export * from "./model/sanitize";
export * from "./model/assets";
export * from "./model/shrink";
export * from "./model/runtimeCheck";
export * from "./api";
export { PrototypeFrame, withPreviewStyle } from "./components/PrototypeFrame";
export * from "./projectPrototype";
