import { backendClient, callOfficeRpc } from "@/platform/backend";
import type { Profile } from "./model/types";

export function isProfileApproved(profile: Pick<Profile, "status"> | null | undefined): boolean {
  return profile?.status === "approved";
}

export function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * The user's own profile row, created on first sign-in when it does not
 * exist yet; null (after logging why) when it can be neither read nor made.
 */
export async function loadOwnProfile(userId: string): Promise<Profile | null> {
  const { data, error } = await backendClient.from("profiles").select("*").eq("id", userId).maybeSingle();
  if (error) {
    console.error("Errore caricamento profilo:", error.message);
    return null;
  }
  if (data) return data as Profile;
  try {
    return await callOfficeRpc<Profile>("ensure_my_profile");
  } catch (failure) {
    console.error("Errore creazione profilo:", messageOf(failure));
    return null;
  }
}

const UPLOADED_AVATAR = /^upload:[^\s\\]+$/;
const BUILT_IN_AVATAR_ID = /^[a-z0-9][a-z0-9_-]{0,63}$/;

/** A built-in avatar id or a reference to an uploaded avatar ("upload:" + storage path). */
export function isValidAvatarValue(value: string): boolean {
  if (UPLOADED_AVATAR.test(value)) return !value.slice("upload:".length).split("/").includes("..");
  return BUILT_IN_AVATAR_ID.test(value);
}
