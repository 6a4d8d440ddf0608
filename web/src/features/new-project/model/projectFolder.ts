import { initializeProjectFolderGit, ProjectGitInitCancelledError } from "@/features/git";

/**
 * Readies the chosen folder before the project is created: with git on it
 * becomes a repository, after the user agrees. Answers false when the user
 * declined, which ends the attempt without a message.
 */
export async function prepareProjectFolder(folder: string, gitEnabled: boolean): Promise<boolean> {
  if (!gitEnabled) return true;
  try {
    await initializeProjectFolderGit(folder);
    return true;
  } catch (failure) {
    if (failure instanceof ProjectGitInitCancelledError) return false;
    throw failure;
  }
}

export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
