import { backendClient } from "@/platform/backend";

/** The signed-in user's id, or null without a session. */
export async function signedInUserId(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data.session?.user.id ?? null;
}
