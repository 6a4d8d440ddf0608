// The drafts the column and tag editors work on.
import {
  TASK_COLORS,
  agentRoleOf,
  onEnterActionOf,
  type AccountColumn,
  type ColumnDraft,
  type Tag,
  type TagDraft,
} from "@/features/tasks";

export const EMPTY_DRAFT_COLOR = TASK_COLORS[1];

export const emptyColumnDraft = (): Required<ColumnDraft> => ({
  title: "",
  description: "",
  color: EMPTY_DRAFT_COLOR,
  agentRole: "none",
  notify: false,
  onEnterAction: "none",
  mergeTargetBranch: "",
  mergeDeleteSource: false,
});

/** A new column's draft takes the palette colour after the existing columns. */
export const newColumnDraft = (columnCount: number): Required<ColumnDraft> => ({
  ...emptyColumnDraft(),
  color: TASK_COLORS[columnCount % TASK_COLORS.length],
});

export const columnDraftOf = (column: AccountColumn): Required<ColumnDraft> => ({
  title: column.title,
  description: column.description ?? "",
  color: column.color ?? EMPTY_DRAFT_COLOR,
  agentRole: agentRoleOf(column.agent_role),
  notify: column.notify === true,
  onEnterAction: onEnterActionOf(column.on_enter_action),
  mergeTargetBranch: column.merge_target_branch ?? "",
  mergeDeleteSource: column.merge_delete_source === true,
});

export const NEW_TAG_COLOR = TASK_COLORS[0];
export const emptyTagDraft = (): TagDraft => ({ name: "", color: EMPTY_DRAFT_COLOR });
export const tagDraftOf = (tag: Tag): TagDraft => ({ name: tag.name, color: tag.color });
