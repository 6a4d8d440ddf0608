import { backendClient, rowsOrThrow } from "@/platform/backend";

export interface AccountUser {
  user_id: string;
  email: string;
  full_name: string | null;
}

type ProfileRow = { id: string; email: string | null; full_name: string | null };

/** The people of the account, with their profile names. */
export async function loadAccountUsers(accountId: string): Promise<AccountUser[]> {
  const members = rowsOrThrow(
    await backendClient
      .from("account_members")
      .select("user_id")
      .eq("account_id", accountId)
      .order("created_at")
      .returns<{ user_id: string }[]>(),
  );
  if (!members.length) return [];
  const profiles = rowsOrThrow(
    await backendClient
      .from("profiles")
      .select("id,email,full_name")
      .in(
        "id",
        members.map((member) => member.user_id),
      )
      .returns<ProfileRow[]>(),
  );
  const byId = new Map(profiles.map((profile) => [profile.id, profile]));
  return members.map((member) => ({
    user_id: member.user_id,
    email: byId.get(member.user_id)?.email ?? "",
    full_name: byId.get(member.user_id)?.full_name ?? null,
  }));
}
