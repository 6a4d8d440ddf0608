import { backendClient } from "@/platform/backend/client";
import { callOfficeRpc } from "@/platform/backend/results";

export type AccountRole = "owner" | "manager" | "member";

/** An account as its member sees it (a row of list_my_accounts). */
export interface MyAccount {
  id: string;
  name: string;
  role: AccountRole;
  games_leaderboard_visible: boolean;
  created_at: string;
}

/** The public face of a user: what names and avatars show. */
export interface ProfileCard {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
}

/** The accounts the signed-in user belongs to; none is an empty list. */
export async function listMyAccounts(): Promise<MyAccount[]> {
  return (await callOfficeRpc<MyAccount[] | null>("list_my_accounts")) ?? [];
}

/** One user's name, e-mail and avatar, or null when the user has no profile the caller may see. */
export async function loadProfileCard(userId: string): Promise<ProfileCard | null> {
  const { data, error } = await backendClient
    .from("profiles")
    .select("id, email, full_name, avatar")
    .eq("id", userId)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data as ProfileCard | null;
}
