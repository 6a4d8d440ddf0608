// The account permission model every view uses to decide what the signed-in
// user may do. The backend applies the same rules; this copy only decides
// what to show.

export const ACCOUNT_PERMISSIONS = [
  "project.write",
  "task.write",
  "chat.write",
  "account.write",
  "account.invite",
  "agent.create",
  "agent.write",
] as const;

export type AccountPermission = (typeof ACCOUNT_PERMISSIONS)[number];
export type AccountRole = "owner" | "manager" | "member";

export const PERMISSION_LABELS: Record<AccountPermission, string> = {
  "project.write": "permissions.projectWrite",
  "task.write": "permissions.taskWrite",
  "chat.write": "permissions.chatWrite",
  "account.write": "permissions.accountWrite",
  "account.invite": "permissions.accountInvite",
  "agent.create": "permissions.agentCreate",
  "agent.write": "permissions.agentWrite",
};

export const ROLE_LABELS: Record<AccountRole, string> = {
  owner: "users.roleOwner",
  manager: "users.roleManager",
  member: "users.roleMember",
};

const ROLE_DEFAULTS: Record<AccountRole, readonly AccountPermission[]> = {
  owner: ACCOUNT_PERMISSIONS,
  manager: ["project.write", "task.write", "chat.write", "account.write"],
  member: ["task.write", "chat.write"],
};

const isRole = (role: unknown): role is AccountRole =>
  typeof role === "string" && Object.prototype.hasOwnProperty.call(ROLE_DEFAULTS, role);

const isPermission = (name: string): name is AccountPermission =>
  (ACCOUNT_PERMISSIONS as readonly string[]).includes(name);

/** A role's default permissions; an unknown role has none. */
export function rolePermissions(role: unknown): AccountPermission[] {
  return isRole(role) ? [...ROLE_DEFAULTS[role]] : [];
}

/** What a member may do: an owner everything, else the cleaned list, else the role's defaults. */
export function effectivePermissions(list: unknown, role: unknown): AccountPermission[] {
  if (role === "owner") return [...ACCOUNT_PERMISSIONS];
  if (Array.isArray(list)) {
    const names = list.filter((item): item is string => typeof item === "string").map((item) => item.trim());
    const known = [...new Set(names.filter(isPermission))];
    if (known.length > 0) return known;
  }
  return rolePermissions(role);
}

export function hasPermission(role: unknown, list: unknown, permission: AccountPermission): boolean {
  return role === "owner" || effectivePermissions(list, role).includes(permission);
}

/** The text key list of a member's rights, in the order the permissions are listed. */
export function permissionsSummary(role: unknown, list: unknown, t: (key: string) => string): string {
  if (role === "owner") return t("permissions.all");
  const granted = effectivePermissions(list, role);
  if (granted.length === 0) return t("permissions.readOnly");
  return ACCOUNT_PERMISSIONS.filter((name) => granted.includes(name))
    .map((name) => t(PERMISSION_LABELS[name]))
    .join(", ");
}
