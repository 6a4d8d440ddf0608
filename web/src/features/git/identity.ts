// Who the commits made for a project are written by: the identity stored for
// that project on this computer, completed from the signed-in user's profile.
import { projectGitIdentity, type GitIdentity } from "@/features/project-settings";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting, settingStorageKey, trimmedText } from "@/platform/store/persistedSetting";
import { updateStoredJson } from "@/platform/store/persistentStore";

export type GitIdentityProfile = { id?: string | null; email?: string | null; full_name?: string | null } | null;
export type GitIdentityUser = { id: string; email?: string | null } | null;

function completeIdentity(name: string, email: string): GitIdentity | null {
  return name && email ? { name, email } : null;
}

function profileIdentity(profile: GitIdentityProfile, user: GitIdentityUser): GitIdentity | null {
  const email = trimmedText(profile?.email) || trimmedText(user?.email);
  const name = trimmedText(profile?.full_name) || email;
  return completeIdentity(name, email);
}

function userScope(profile: GitIdentityProfile, user: GitIdentityUser): string | null {
  return user?.id ?? profile?.id ?? null;
}

/** The stored identity of a project, or null when none is stored for the signed-in user. */
export function storedProjectGitIdentity(projectId: string, scope: string | null): GitIdentity | null {
  if (!scope) return null;
  return readPersistedSetting(projectGitIdentity, scope)[projectId] ?? null;
}

/**
 * The author of a project's commits: each of name and e-mail from the stored
 * identity when set there, else from the profile; null unless both are known.
 */
export function resolveProjectGitIdentity(
  projectId: string | null | undefined,
  profile: GitIdentityProfile,
  user: GitIdentityUser,
): GitIdentity | null {
  const fromProfile = profileIdentity(profile, user);
  const stored = projectId ? storedProjectGitIdentity(projectId, userScope(profile, user)) : null;
  return completeIdentity(stored?.name || fromProfile?.name || "", stored?.email || fromProfile?.email || "");
}

export const GIT_IDENTITY_MAX_LENGTH = 256;

// A line break or other control character would end the commit header's
// author line early and let the rest be read as further header lines; git
// itself refuses the angle brackets that delimit the e-mail.
// eslint-disable-next-line no-control-regex -- the control characters are what is refused
const REFUSED_IN_IDENTITY = /[\x00-\x1f\x7f<>]/;

/** The message key of a name or e-mail git could not write as it is, or null when it can. */
export function gitIdentityProblem(identity: GitIdentity): string | null {
  const parts = [identity.name, identity.email];
  if (parts.some((part) => part.length > GIT_IDENTITY_MAX_LENGTH || REFUSED_IN_IDENTITY.test(part)))
    return "projectSettings.gitIdentityInvalid";
  return null;
}

/** Stores a project's identity for the signed-in user; both values empty removes it. */
export async function storeProjectGitIdentity(scope: string, projectId: string, identity: GitIdentity): Promise<void> {
  const problem = gitIdentityProblem(identity);
  if (problem) throw new Error(translate(problem));
  const name = identity.name.trim();
  const email = identity.email.trim();
  await updateStoredJson(settingStorageKey(projectGitIdentity, scope), projectGitIdentity.parse, (entries) => {
    const next = { ...entries };
    if (name || email) next[projectId] = { name, email };
    else delete next[projectId];
    return next;
  });
  window.dispatchEvent(new Event(projectGitIdentity.event));
}
