// The user's office style preference and its setting block.
export * from "./officeStyle";
export { useOfficeStyle, type OfficeStyleState } from "./useOfficeStyle";
export { OfficeStyleBlock } from "./OfficeStyleBlock";
