// The creative table: its backend calls and storage paths, and the ideas page that lists the tables.
export * from "./api/services";
export { IdeasPage, IdeaTableCard, IdeaTableCover, CREATIVE_TABLE_EMPTY_IMAGE } from "./ideas/IdeasPage";
export { useIdeaTables } from "./model/useIdeaTables";
export { useSignedImageUrls } from "./model/useSignedImageUrls";
export { SESSION_DELETED_EVENT, type IdeaTable } from "./model/ideaTables";
export { CreativeTableOverlay } from "./table/CreativeTableOverlay";
