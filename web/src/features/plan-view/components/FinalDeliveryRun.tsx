import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import type { ProjectPlan } from "@/features/project-plan";
import { TaskRunAppButton } from "@/features/run-app";
import { loadPlanFeatureBranch } from "../api/planBaseMerge";

/** Runs the project's application at the commit the last phase verified, on the plan's feature branch. */
export function FinalDeliveryRun({
  plan,
  verifiedHead,
  folder,
  projectName,
}: {
  plan: Pick<ProjectPlan, "project_id" | "root_task_id">;
  verifiedHead: string;
  folder: string | null;
  projectName: string;
}) {
  const { profile, user } = useAuth();
  const [branch, setBranch] = useState<string | null>(null);
  const rootTaskId = plan.root_task_id ?? null;
  useEffect(() => {
    let current = true;
    setBranch(null);
    loadPlanFeatureBranch({ root_task_id: rootTaskId })
      .then((found) => current && setBranch(found))
      .catch(() => current && setBranch(null));
    return () => {
      current = false;
    };
  }, [rootTaskId]);
  if (!branch) return null;
  return (
    <TaskRunAppButton
      cwd={folder}
      projectName={projectName}
      taskId={rootTaskId}
      branch={branch}
      headCommit={verifiedHead}
      sourceCommit={verifiedHead}
      gitUser={resolveProjectGitIdentity(plan.project_id, profile, user)}
      variant="full"
    />
  );
}
