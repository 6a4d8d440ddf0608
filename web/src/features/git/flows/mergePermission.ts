import { backendClient, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isSameBranch } from "../model/branchNames";
import { trimmedOrNull } from "../model/gitTask";
import { folderProjectIds, signedInUserId } from "./folderProjects";

interface MemberRule {
  project_id: string;
  role: string | null;
  can_merge_primary: boolean | null;
}

function primaryBranchOf(project: { git_primary_branch?: string | null }): string {
  return trimmedOrNull(project.git_primary_branch) ?? "main";
}

/**
 * Refuses a merge into the primary branch of a project on the folder whose
 * member rules deny this user merges into it (owners always may). Every merge
 * road passes here, so no panel, column or runner merges around the rule.
 */
export async function requirePrimaryMergeAllowed(cwd: string, target: string): Promise<void> {
  const userId = await signedInUserId();
  if (!userId) throw new Error(translate("merge.authRequired"));
  const ids = folderProjectIds(cwd, userId);
  if (ids.length === 0) return;
  const projects = rowsOrThrow<{ id: string; git_primary_branch: string | null }>(
    await backendClient.from("projects").select("id, git_primary_branch").in("id", ids),
  );
  const primaryOf = new Set(
    projects.filter((project) => isSameBranch(primaryBranchOf(project), target)).map((p) => p.id),
  );
  if (primaryOf.size === 0) return;
  const rules = rowsOrThrow<MemberRule>(
    await backendClient
      .from("project_members")
      .select("project_id, role, can_merge_primary")
      .eq("user_id", userId)
      .in("project_id", [...primaryOf]),
  );
  const denied = rules.some((rule) => rule.role !== "owner" && rule.can_merge_primary === false);
  if (denied) throw new Error(translate("merge.primaryMergeRefused", { target }));
}
