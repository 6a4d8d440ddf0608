// What the header's own items show, apart from their rendering.
import { initialsOfName } from "@/ui/InitialsAvatar";

/** An account's badge letters; "E" for a nameless account. */
export function initialsOf(name: string | null | undefined): string {
  return initialsOfName(name ?? "", "E");
}

/** The text key of the label of the user's role in an account. */
export function roleLabelKey(role: string): string {
  if (role === "owner") return "workspace.roleOwner";
  if (role === "manager") return "workspace.roleManager";
  return "workspace.roleMember";
}

/** The persona badge text: the count, "99+" above 99, nothing at 0. */
export function unreadBadge(count: number): string | null {
  if (count <= 0) return null;
  return count > 99 ? "99+" : String(count);
}

/**
 * Where a new account is registered: the public site's page the build
 * names, or null when it names none. The address carries no
 * e-mail or name: the site reads them from the signed-in session.
 */
export function newAccountAddress(env: Record<string, unknown> = import.meta.env): string | null {
  const configured = env.VITE_PLINTHWICK_ACCOUNT_REGISTRATION_URL;
  return typeof configured === "string" && configured.trim() !== "" ? new URL(configured.trim()).href : null;
}
