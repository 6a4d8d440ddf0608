// Signs a test page's user in and keeps the project's folder on this computer
// for them, as the desktop application's own settings would hold it.
import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { projectLocalPaths } from "@/features/project-settings";

export function useSignedInWithFolder(
  email: string,
  password: string,
  projectId: string,
  folder: string,
): { userId: string | null; failure: string } {
  const [userId, setUserId] = useState<string | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    backendClient.auth
      .signInWithPassword({ email, password })
      .then(async ({ data, error }) => {
        if (error) throw new Error(error.message);
        await writePersistedSetting(projectLocalPaths, { [projectId]: folder }, data.user.id);
        setUserId(data.user.id);
      })
      .catch((error: unknown) => setFailure(error instanceof Error ? error.message : String(error)));
  }, [email, password, projectId, folder]);
  return { userId, failure };
}
