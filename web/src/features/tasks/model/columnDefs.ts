import {
  agentRoleOf,
  AWAITING_APPROVAL_COLUMN,
  AWAITING_APPROVAL_TITLE_KEY,
  FALLBACK_COLUMN_COLOR,
  normalizeColumnKey,
  onEnterActionOf,
  ROLE_TEXT_KEYS,
  type AccountColumn,
  type AgentRole,
  type MergeSettings,
  type OnEnterAction,
} from "./columnConfig";

/** A column as the board and its settings show it. */
export interface ColumnDefinition {
  id: string;
  title: string;
  description: string | null;
  color: string;
  /** Translation key of the role's hint, or null. */
  hintKey: string | null;
  agentRole: AgentRole;
  notify: boolean;
  onEnterAction: OnEnterAction;
  mergeSettings: MergeSettings;
}

export function columnDefinition(row: AccountColumn): ColumnDefinition {
  const agentRole = agentRoleOf(row.agent_role);
  return {
    id: normalizeColumnKey(row.key),
    title: row.title,
    description: row.description,
    color: row.color || FALLBACK_COLUMN_COLOR,
    hintKey: ROLE_TEXT_KEYS[agentRole].hint,
    agentRole,
    notify: row.notify === true,
    onEnterAction: onEnterActionOf(row.on_enter_action),
    mergeSettings: {
      targetBranch: row.merge_target_branch?.trim() || null,
      deleteSource: row.merge_delete_source === true,
    },
  };
}

/**
 * The title a status shows under: the approval column's own text (a
 * translation key, returned as `titleKey`), the column's title, else the key.
 */
export function columnTitle(
  status: string,
  definitions: readonly ColumnDefinition[],
): { title: string } | { titleKey: string } {
  const key = normalizeColumnKey(status);
  if (key === AWAITING_APPROVAL_COLUMN) return { titleKey: AWAITING_APPROVAL_TITLE_KEY };
  return { title: definitions.find((definition) => definition.id === key)?.title ?? key };
}

export function columnColorOf(status: string, definitions: readonly ColumnDefinition[]): string {
  const key = normalizeColumnKey(status);
  return definitions.find((definition) => definition.id === key)?.color ?? FALLBACK_COLUMN_COLOR;
}
