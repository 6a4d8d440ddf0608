// What this browser keeps for the board: the columns pinned to the edges.
import type { PersistedSetting } from "@/platform/store/persistedSetting";
import { parseFrozenColumns } from "./model/frozenColumns";

export const frozenBoardColumns: PersistedSetting<string[]> = {
  key: "plinthwick.kanban-frozen-columns",
  event: "plinthwick-kanban-frozen-columns",
  parse: parseFrozenColumns,
};
