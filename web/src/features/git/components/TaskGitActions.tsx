import { useEffect, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit";
import { gitPreviewBranch, type GitUser } from "../api";
import { useBranchSnapshot } from "../flows/snapshotPolling";
import { useGitTree } from "../hooks/useGitTree";
import { isSameBranch } from "../model/branchNames";
import type { DiffStat } from "../model/diffStat";
import { errorText } from "../model/errorText";
import type { GitTask } from "../model/gitTask";
import { taskGitPlan } from "../model/taskGitPlan";
import { GitDiffDialog } from "./GitDiffDialog";

export interface TaskGitActionsProps {
  task: GitTask;
  /** The project's folder on this computer, when the project uses git; else null. */
  cwd: string | null;
  conventionsEnabled?: boolean;
  gitUser?: GitUser;
  /** The diff stat the page already knows; else the task's stored one counts. */
  diffStat?: DiffStat | null;
  /** Opens the changes once, as soon as the folder's tree is known. */
  autoOpenChanges?: boolean;
  onAutoOpenChangesHandled?: () => void;
}

/** A task's own git buttons, in the desktop application: its changes in the diff dialog and a trial on the computer. */
export function TaskGitActions(props: TaskGitActionsProps) {
  const { task } = props;
  const t = useTranslate();
  const desktop = isDesktopApp();
  const folder = props.cwd?.trim() || null;
  const { tree, error, setTree } = useGitTree(folder, desktop);
  const plan = taskGitPlan(task, tree, error, props.diffStat, props.conventionsEnabled === true);
  const [open, setOpen] = useState(false);
  const [trying, setTrying] = useState(false);
  const diff = useBranchSnapshot(folder, plan.branch, plan.base, open, task.id);
  const autoHandled = useRef(false);

  const seeChanges = () => {
    if (!folder) toast.error(translate("workspace.connectFolder"));
    else if (!plan.canSeeChanges) toast.error(translate("workspace.noCompare"));
    else setOpen(true);
  };

  useEffect(() => {
    // Waits for the folder's tree, unless reading it failed: then the button's own refusal shows.
    if (!desktop || !props.autoOpenChanges || autoHandled.current || (folder && !tree && !error)) return;
    autoHandled.current = true;
    seeChanges();
    props.onAutoOpenChangesHandled?.();
  });

  if (!desktop) return null;

  const tryOnComputer = async () => {
    if (!folder || !plan.trialBranch) return;
    setTrying(true);
    try {
      const result = await gitPreviewBranch(folder, plan.trialBranch, { gitUser: props.gitUser });
      setTree(result.tree);
      toast.success(translate("workspace.trialReady"));
    } catch (failure) {
      toast.error(errorText(failure, translate("workspace.trialFailed", { name: task.name })));
    } finally {
      setTrying(false);
    }
  };
  const inTrial = plan.trialBranch !== null && isSameBranch(tree?.preview?.source, plan.trialBranch);

  return (
    <div className="flex flex-wrap items-center gap-2" data-task-git={task.id}>
      {plan.missing ? (
        <span className="rounded bg-destructive/10 px-2 py-0.5 text-xs text-destructive" role="status">
          {t("workspace.branchMissingNamed", { branch: plan.branch ?? "" })}
        </span>
      ) : null}
      <Button size="sm" variant="outline" disabled={!plan.canSeeChanges} onClick={seeChanges}>
        {t("workspace.seeChanges")}
      </Button>
      <Button
        size="sm"
        variant="outline"
        disabled={!folder || !plan.trialBranch || trying}
        aria-pressed={inTrial}
        title={t("workspace.tryHint")}
        onClick={() => void tryOnComputer()}
      >
        {inTrial ? t("workspace.inTrial") : t("workspace.tryOnComputer")}
      </Button>
      <GitDiffDialog
        open={open}
        onOpenChange={setOpen}
        snapshot={diff.snapshot}
        loading={diff.loading}
        onRefresh={() => void diff.refresh({ fetchRemote: true })}
      />
    </div>
  );
}
