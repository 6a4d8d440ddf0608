import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { readBackendConfig } from "./config";

/** The build settings the page's one backend client was made with. */
export const backendConfig = readBackendConfig();

/**
 * The page's one backend client: tables, remote procedures, realtime,
 * storage, edge functions and authentication. Library defaults throughout
 * (session in local storage, automatic refresh, session from the redirect
 * URL, schema "public").
 */
export const backendClient: SupabaseClient = createClient(backendConfig.url, backendConfig.publishableKey);

/** The signed-in user's access token, or null without a session. */
export async function currentAccessToken(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data.session?.access_token ?? null;
}
