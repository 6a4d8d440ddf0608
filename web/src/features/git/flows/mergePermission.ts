import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { folderProjectIds, signedInUserId } from "./folderProjects";

/**
 * Asks the backend, for every project of the user on the folder, whether the
 * user may merge into the target; a refusal rejects with the backend's text.
 * Every merge road passes here before git is touched, so no panel, column or
 * runner merges around the member's rights.
 */
export async function requireMergeAllowed(cwd: string, target: string): Promise<void> {
  const userId = await signedInUserId();
  if (!userId) throw new Error(translate("merge.authRequired"));
  for (const projectId of folderProjectIds(cwd, userId)) {
    await callOfficeRpc("check_project_merge_permission", { p_project_id: projectId, p_target_branch: target });
  }
}
