import { isValidMergeTargetBranch } from "./branchName";
import { collapseSpaces, isHexColor } from "./colors";
import { agentRoleOf, onEnterActionOf, type AccountColumn, type AgentRole, type OnEnterAction } from "./columnConfig";
import { columnKeyFromTitle } from "./columnKey";

/** What the column editor hands to a save. */
export interface ColumnDraft {
  title: string;
  description?: string | null;
  color: string;
  agentRole: AgentRole | string;
  notify: boolean;
  onEnterAction: OnEnterAction | string;
  mergeTargetBranch?: string | null;
  mergeDeleteSource?: boolean;
}

/** The arguments of save_account_column. */
export interface SaveColumnArgs {
  p_account_id: string;
  p_column_id: string | null;
  p_key: string | null;
  p_title: string;
  p_description: string | null;
  p_color: string;
  p_agent_role: AgentRole;
  p_notify: boolean;
  p_on_enter_action: OnEnterAction;
  p_merge_target_branch: string | null;
  p_merge_delete_source: boolean;
}

export type ColumnDraftResult = { ok: true; args: SaveColumnArgs } | { ok: false; error: ColumnDraftError };

/** Translation keys of the refusals, checked in this order. */
export type ColumnDraftError =
  "columns.titleLength" | "columns.colorInvalid" | "account.mergeBranchInvalid" | "columns.titleTaken";

export const COLUMN_TITLE_LIMIT = 40;

/**
 * Checks a column draft against the columns as they are now and shapes the
 * call. A new column (no id) gets a key made from its title; an edited one
 * keeps its key.
 */
export function columnSaveArgs(
  accountId: string,
  columnId: string | null,
  draft: ColumnDraft,
  columns: readonly AccountColumn[],
): ColumnDraftResult {
  const title = collapseSpaces(draft.title);
  if (title.length < 1 || title.length > COLUMN_TITLE_LIMIT) return { ok: false, error: "columns.titleLength" };
  const color = draft.color.trim();
  if (!isHexColor(color)) return { ok: false, error: "columns.colorInvalid" };
  const action = onEnterActionOf(draft.onEnterAction);
  const target = action === "merge" ? (draft.mergeTargetBranch ?? "").trim() : "";
  if (target !== "" && !isValidMergeTargetBranch(target)) return { ok: false, error: "account.mergeBranchInvalid" };
  const lowerTitle = title.toLowerCase();
  if (columns.some((column) => column.id !== columnId && column.title.trim().toLowerCase() === lowerTitle)) {
    return { ok: false, error: "columns.titleTaken" };
  }
  const description = (draft.description ?? "").trim();
  return {
    ok: true,
    args: {
      p_account_id: accountId,
      p_column_id: columnId,
      p_key:
        columnId === null
          ? columnKeyFromTitle(
              title,
              columns.map((column) => column.key),
            )
          : null,
      p_title: title,
      p_description: description === "" ? null : description,
      p_color: color.toLowerCase(),
      p_agent_role: agentRoleOf(draft.agentRole),
      p_notify: draft.notify,
      p_on_enter_action: action,
      p_merge_target_branch: target === "" ? null : target,
      p_merge_delete_source: action === "merge" && draft.mergeDeleteSource === true,
    },
  };
}

/** The ids in their new order after moving one column by delta, or null when it cannot move. */
export function columnOrderAfterMove(ids: readonly string[], id: string, delta: number): string[] | null {
  const index = ids.indexOf(id);
  const target = index + delta;
  if (index < 0 || target < 0 || target >= ids.length) return null;
  const order = [...ids];
  [order[index], order[target]] = [order[target], order[index]];
  return order;
}
