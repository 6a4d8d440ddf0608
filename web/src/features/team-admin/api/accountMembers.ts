import { appLinkBase } from "@/features/auth";
import { getCurrentLocale } from "@/platform/i18n/translator";
import {
  backendClient,
  callOfficeRpc,
  dataOrThrow,
  fetchInChunks,
  invokeWithSession,
  rowsOrThrow,
} from "@/platform/backend";
import type { AccountPermission } from "../model/permissions";

export interface MemberProfile {
  id: string;
  email: string;
  full_name: string | null;
  avatar: string | null;
  description?: string | null;
}

export interface AccountMember {
  id: string;
  account_id: string;
  user_id: string;
  role: string;
  permissions: string[] | null;
  created_at: string;
  profile: MemberProfile;
}

export interface AccountInvite {
  id: string;
  email: string;
  role: "manager" | "member";
  permissions: string[];
  token: string;
  expires_at: string;
  created_at: string;
}

const missingProfile = (userId: string): MemberProfile => ({ id: userId, email: "", full_name: null, avatar: null });

/** The account's members in the order they joined, each with their profile. */
export async function loadAccountMembers(accountId: string): Promise<AccountMember[]> {
  const rows = rowsOrThrow<Omit<AccountMember, "profile">>(
    await backendClient.from("account_members").select("*").eq("account_id", accountId).order("created_at"),
  );
  const profiles = dataOrThrow(
    await fetchInChunks<MemberProfile>(
      rows.map((row) => row.user_id),
      (slice) => backendClient.from("profiles").select("id, email, full_name, avatar, description").in("id", slice),
    ),
  );
  const byId = new Map(profiles.map((profile) => [profile.id, profile]));
  return rows.map((row) => ({ ...row, profile: byId.get(row.user_id) ?? missingProfile(row.user_id) }));
}

/** The account's invitations that have not expired, newest first. */
export async function loadAccountInvites(accountId: string): Promise<AccountInvite[]> {
  return rowsOrThrow<AccountInvite>(
    await backendClient
      .from("account_invites")
      .select("id, email, role, permissions, token, expires_at, created_at")
      .eq("account_id", accountId)
      .gt("expires_at", new Date().toISOString())
      .order("created_at", { ascending: false }),
  );
}

// The member procedures act on the caller's current account. The mail's link
// opens this web UI (or this desktop app) and is written in the inviter's language.
export const inviteAccountMember = (email: string, role: string, permissions: AccountPermission[]) =>
  invokeWithSession("invite-account-member", {
    email,
    role,
    permissions,
    redirect_to: appLinkBase(),
    language: getCurrentLocale(),
  });

export const setAccountMemberRole = (userId: string, role: string) =>
  callOfficeRpc("set_account_member_role", { p_user_id: userId, p_role: role });

export const setAccountMemberPermissions = (userId: string, permissions: AccountPermission[]) =>
  callOfficeRpc("set_account_member_permissions", { p_user_id: userId, p_permissions: permissions });

export const removeAccountMember = (userId: string) => callOfficeRpc("remove_account_member", { p_user_id: userId });

export const deleteAccountInvite = (inviteId: string) =>
  callOfficeRpc("delete_account_invite", { p_invite_id: inviteId });
