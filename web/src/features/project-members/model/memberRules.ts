/** A row of `project_members` with the member's profile card. */
export interface ProjectMember {
  id: string;
  project_id: string;
  user_id: string;
  role: "owner" | "member";
  created_at: string;
  task_approval_required: boolean | null;
  task_ai_review_required: boolean | null;
  can_merge_primary: boolean | null;
  can_move_to_merge: boolean | null;
  column_move_permissions: Record<string, boolean> | null;
  profile: MemberProfile;
}

export interface MemberProfile {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
}

export type MergePermission = "can_merge_primary" | "can_move_to_merge";

/** A column as the rules read it: its key and what entering it does. */
export interface RuleColumn {
  key: string;
  on_enter_action: string | null;
}

type Rules = Pick<
  ProjectMember,
  | "task_approval_required"
  | "task_ai_review_required"
  | "can_merge_primary"
  | "can_move_to_merge"
  | "column_move_permissions"
>;

// A rule never written reads as allowed or required, as the backend reads it.
export const needsTaskApproval = (member: Rules): boolean => member.task_approval_required !== false;
export const needsAiReview = (member: Rules): boolean => member.task_ai_review_required !== false;
export const mayMergePrimary = (member: Rules): boolean => member.can_merge_primary !== false;

/**
 * Whether the member may move tasks into the column: the column's own entry
 * when there is one; else any column that does not merge on entry, and a
 * merging column unless can_move_to_merge is false.
 */
export function mayMoveToColumn(member: Rules, column: RuleColumn): boolean {
  const stored = member.column_move_permissions?.[column.key];
  if (typeof stored === "boolean") return stored;
  return column.on_enter_action !== "merge" || member.can_move_to_merge !== false;
}

/** The columns whose effective right the new selection changes, in column order, with the new value. */
export function columnPermissionChanges(
  member: Rules,
  columns: readonly RuleColumn[],
  allowedKeys: ReadonlySet<string>,
): Array<{ column: string; allowed: boolean }> {
  return columns
    .filter((column) => mayMoveToColumn(member, column) !== allowedKeys.has(column.key))
    .map((column) => ({ column: column.key, allowed: allowedKeys.has(column.key) }));
}

/** Making one member the owner makes every other owner a member. */
export function withRole<T extends Pick<ProjectMember, "id" | "role">>(
  members: readonly T[],
  memberId: string,
  role: T["role"],
): T[] {
  return members.map((member) => {
    if (member.id === memberId) return { ...member, role };
    return role === "owner" && member.role === "owner" ? { ...member, role: "member" } : member;
  });
}

/** The columns whose title or key holds the search, ignoring case and surrounding spaces. */
export function matchingColumns<T extends { key: string; title: string }>(columns: readonly T[], query: string): T[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return [...columns];
  return columns.filter(
    (column) => column.title.toLowerCase().includes(wanted) || column.key.toLowerCase().includes(wanted),
  );
}

/** At most two chosen titles are named; the rest is counted as "+N". */
export function chosenSummary(titles: readonly string[]): string {
  const named = titles.slice(0, 2).join(", ");
  return titles.length > 2 ? `${named} +${titles.length - 2}` : named;
}
