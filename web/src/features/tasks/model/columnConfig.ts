export const AGENT_ROLES = ["none", "queue", "run", "review", "done", "error"] as const;
export type AgentRole = (typeof AGENT_ROLES)[number];
export type RoleColumn = Exclude<AgentRole, "none">;

export const ON_ENTER_ACTIONS = ["none", "merge"] as const;
export type OnEnterAction = (typeof ON_ENTER_ACTIONS)[number];

/** A row of `account_columns`. */
export interface AccountColumn {
  id: string;
  account_id: string;
  key: string;
  title: string;
  description: string | null;
  color: string | null;
  agent_role: AgentRole | string | null;
  notify: boolean | null;
  on_enter_action?: OnEnterAction | string | null;
  merge_target_branch?: string | null;
  merge_delete_source?: boolean | null;
  sort_order: number;
}

export interface MergeSettings {
  /** null merges into the project's primary branch. */
  targetBranch: string | null;
  deleteSource: boolean;
}

/** What the board needs to know about the account's columns. */
export interface BoardColumnConfig {
  queue: string | null;
  run: string | null;
  review: string | null;
  done: string | null;
  error: string | null;
  roleByKey: Record<string, AgentRole>;
  notifyByKey: Record<string, boolean>;
  actionByKey: Record<string, OnEnterAction>;
  mergeByKey: Record<string, MergeSettings>;
}

export const AWAITING_APPROVAL_COLUMN = "awaiting_approval";
export const FALLBACK_COLUMN_COLOR = "#8d93a1";

export const EMPTY_BOARD_COLUMN_CONFIG: BoardColumnConfig = Object.freeze({
  queue: null,
  run: null,
  review: null,
  done: null,
  error: null,
  roleByKey: {},
  notifyByKey: {},
  actionByKey: {},
  mergeByKey: {},
});

export function normalizeColumnKey(key: string | null | undefined): string {
  return (key ?? "").trim().toLowerCase();
}

export function agentRoleOf(value: unknown): AgentRole {
  return AGENT_ROLES.includes(value as AgentRole) ? (value as AgentRole) : "none";
}

export function onEnterActionOf(value: unknown): OnEnterAction {
  return value === "merge" ? "merge" : "none";
}

/**
 * The first column of each role wins. Every merge column keeps its target,
 * also when it does not delete the source branch: the merge still has to
 * know where it goes.
 */
export function buildBoardColumnConfig(rows: readonly AccountColumn[]): BoardColumnConfig {
  const config: BoardColumnConfig = {
    ...EMPTY_BOARD_COLUMN_CONFIG,
    roleByKey: {},
    notifyByKey: {},
    actionByKey: {},
    mergeByKey: {},
  };
  for (const row of rows) {
    const key = normalizeColumnKey(row.key);
    const role = agentRoleOf(row.agent_role);
    const action = onEnterActionOf(row.on_enter_action);
    config.roleByKey[key] = role;
    config.notifyByKey[key] = row.notify === true;
    config.actionByKey[key] = action;
    if (role !== "none" && config[role] === null) config[role] = key;
    if (action === "merge") {
      config.mergeByKey[key] = {
        targetBranch: row.merge_target_branch?.trim() || null,
        deleteSource: row.merge_delete_source === true,
      };
    }
  }
  return config;
}

export function columnAgentRole(config: BoardColumnConfig, key: string | null | undefined): AgentRole {
  return config.roleByKey[normalizeColumnKey(key)] ?? "none";
}

export function columnNotifies(config: BoardColumnConfig, key: string | null | undefined): boolean {
  return config.notifyByKey[normalizeColumnKey(key)] ?? false;
}

export function columnAction(config: BoardColumnConfig, key: string | null | undefined): OnEnterAction {
  return config.actionByKey[normalizeColumnKey(key)] ?? "none";
}

export function isDoneColumn(config: BoardColumnConfig, key: string | null | undefined): boolean {
  return config.done !== null && config.done === normalizeColumnKey(key);
}

/** Translation keys of a role's label and hint (none has no hint). */
export const ROLE_TEXT_KEYS: Record<AgentRole, { label: string; hint: string | null }> = {
  none: { label: "account.roleNone", hint: null },
  queue: { label: "account.roleQueue", hint: "account.roleQueueHint" },
  run: { label: "account.roleRun", hint: "account.roleRun" },
  review: { label: "account.roleReview", hint: "account.roleReviewHint" },
  done: { label: "account.roleDone", hint: "account.roleDoneHint" },
  error: { label: "account.roleError", hint: "account.roleErrorHint" },
};

export const ACTION_TEXT_KEYS: Record<OnEnterAction, { label: string; hint: string | null }> = {
  none: { label: "account.actionNone", hint: null },
  merge: { label: "account.actionMerge", hint: "account.actionMergeHint" },
};

export type BadgeVariant = "secondary" | "info" | "success" | "destructive";

export const ROLE_BADGES: Record<AgentRole, BadgeVariant> = {
  none: "secondary",
  queue: "secondary",
  run: "info",
  review: "info",
  done: "success",
  error: "destructive",
};

/** The translation key of the approval column's title; the other titles are the columns' own. */
export const AWAITING_APPROVAL_TITLE_KEY = "taskApproval.columnTitle";

export function columnColor(column: Pick<AccountColumn, "color"> | undefined): string {
  return column?.color || FALLBACK_COLUMN_COLOR;
}
