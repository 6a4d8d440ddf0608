import { backendClient } from "@/platform/backend";

// Which user arrived through a password-reset link in this tab. Kept in the
// tab's session storage so that reloading the reset page keeps the link
// valid, while an ordinary sign-in never counts as one.
const RECOVERY_KEY = "plinthwick-recovery-user";

function tabStorage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

// Registered when this module loads, before the client has read the link's
// tokens from the address, so the one PASSWORD_RECOVERY event is never missed.
backendClient.auth.onAuthStateChange((event, session) => {
  if (event === "PASSWORD_RECOVERY" && session?.user) tabStorage()?.setItem(RECOVERY_KEY, session.user.id);
  if (event === "SIGNED_OUT") tabStorage()?.removeItem(RECOVERY_KEY);
});

/** True when this tab's session for `userId` came from a password-reset link. */
export function isRecoverySessionOf(userId: string | undefined): boolean {
  return Boolean(userId) && tabStorage()?.getItem(RECOVERY_KEY) === userId;
}

export function forgetRecoverySession(): void {
  tabStorage()?.removeItem(RECOVERY_KEY);
}
