// Bringing the primary branch into a ready plan's feature branch on this
// computer: the merge runs isolated on the local branches as they stand
// (no fetch), its receipt must name the commits it was asked to merge, and
// the backend records it over the last merge it knows of, so two people
// recording at once cannot both succeed.
import { loadGitTreeSnapshot, mergeGitBranches, type GitUser } from "@/features/git";
import { emitProjectPlanChanged, type ProjectPlan } from "@/features/project-plan";
import { emitTasksChanged } from "@/features/tasks";
import { backendClient, callOfficeRpc, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

const fail = (key: string): never => {
  throw new Error(translate(`planView.${key}`));
};

interface BaseMergeContext {
  primary_branch: string;
  base_merge: { target_commit?: string | null } | null;
}

/** The plan's feature branch: the branch of its root task; null while it has none. */
export async function loadPlanFeatureBranch(plan: Pick<ProjectPlan, "root_task_id">): Promise<string | null> {
  if (!plan.root_task_id) return null;
  const [root] = rowsOrThrow(
    await backendClient.from("tasks").select("git_branch").eq("id", plan.root_task_id).limit(1),
  ) as Array<{ git_branch: string | null }>;
  return root?.git_branch || null;
}

async function featureBranchOf(plan: ProjectPlan): Promise<string> {
  return (await loadPlanFeatureBranch(plan)) ?? fail("featureBranchMissing");
}

/** Merges the primary branch into the plan's feature branch; true when the feature's head moved. */
export async function integratePrimaryIntoPlan(plan: ProjectPlan, cwd: string, gitUser: GitUser): Promise<boolean> {
  const context = await callOfficeRpc<BaseMergeContext>("project_plan_base_merge_context", {
    p_plan_id: plan.id,
    p_version: plan.version,
  });
  const source = context.primary_branch;
  const target = await featureBranchOf(plan);
  const tree = await loadGitTreeSnapshot(cwd, { fetchRemote: false });
  const sourceCommit = tree.branches.find((branch) => branch.name === source)?.sha || fail("primaryMissing");
  const targetHead = tree.branches.find((branch) => branch.name === target)?.sha || fail("featureBranchMissing");
  const outcome = await mergeGitBranches(cwd, source, target, {
    deleteSource: false,
    isolated: true,
    expectedHeads: { source: sourceCommit, target: targetHead, acceptResolvedBaseMerge: true },
    gitUser,
  });
  const receipt = outcome.mergeResult;
  if (receipt?.sourceCommit !== sourceCommit || receipt.targetBranch !== target || !receipt.targetCommit) {
    fail("mergeReceiptMismatch");
  }
  await callOfficeRpc("record_project_plan_base_merge", {
    p_plan_id: plan.id,
    p_expected_head: context.base_merge?.target_commit ?? null,
    p_source: source,
    p_source_commit: sourceCommit,
    p_target: target,
    p_target_commit: receipt.targetCommit,
  });
  emitTasksChanged(plan.project_id);
  emitProjectPlanChanged(plan.project_id);
  return receipt.targetCommit !== targetHead;
}
