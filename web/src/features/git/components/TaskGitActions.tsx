import { useEffect, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit";
import { gitPreviewBranch, type GitUser } from "../api";
import { useBranchSnapshot } from "../flows/snapshotPolling";
import { useGitTree } from "../hooks/useGitTree";
import type { DiffStat } from "../model/diffStat";
import { errorText } from "../model/errorText";
import type { GitTask } from "../model/gitTask";
import { isBranchInTrial, taskGitPlan } from "../model/taskGitPlan";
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

type TaskGitSource = Omit<TaskGitActionsProps, "autoOpenChanges" | "onAutoOpenChangesHandled">;

/** What a task's git entries share wherever they are offered: the plan, its two actions and the diff dialog. */
function useTaskGit(props: TaskGitSource) {
  const { task } = props;
  const desktop = isDesktopApp();
  const folder = props.cwd?.trim() || null;
  const { tree, error, setTree } = useGitTree(folder, desktop);
  const plan = taskGitPlan(task, tree, error, props.diffStat, props.conventionsEnabled === true);
  const [open, setOpen] = useState(false);
  const [trying, setTrying] = useState(false);
  const diff = useBranchSnapshot(folder, plan.branch, plan.base, open, task.id);

  /** Opens the changes when they can be compared; otherwise says why. True when the dialog opened. */
  const seeChanges = (): boolean => {
    if (!folder) toast.error(translate("workspace.connectFolder"));
    else if (!plan.canSeeChanges) toast.error(translate("workspace.noCompare"));
    else setOpen(true);
    return folder !== null && plan.canSeeChanges;
  };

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

  const dialog = (
    <GitDiffDialog
      open={open}
      onOpenChange={setOpen}
      snapshot={diff.snapshot}
      loading={diff.loading}
      onRefresh={() => void diff.refresh({ fetchRemote: true })}
    />
  );
  return {
    desktop,
    folder,
    plan,
    /** The tree is known (or there is no folder to read it from): the plan's answers hold. */
    settled: !folder || tree !== null || error !== null,
    open,
    trying,
    inTrial: isBranchInTrial(tree, plan.trialBranch),
    seeChanges,
    tryOnComputer,
    dialog,
  };
}

/** Runs `action` once, inside the desktop application, as soon as `ready` holds. */
function useOnceWhenReady(wanted: boolean, ready: boolean, action: () => void) {
  const done = useRef(false);
  useEffect(() => {
    if (!isDesktopApp() || !wanted || done.current || !ready) return;
    done.current = true;
    action();
  });
}

/** A task's own git buttons, in the desktop application: its changes in the diff dialog and a trial on the computer. */
export function TaskGitActions(props: TaskGitActionsProps) {
  const { task } = props;
  const t = useTranslate();
  const git = useTaskGit(props);
  const { plan } = git;

  useOnceWhenReady(props.autoOpenChanges === true, git.settled, () => {
    git.seeChanges();
    props.onAutoOpenChangesHandled?.();
  });

  if (!git.desktop) return null;

  return (
    <div className="flex flex-wrap items-center gap-2" data-task-git={task.id}>
      {plan.missing ? (
        <span className="rounded bg-destructive/10 px-2 py-0.5 text-xs text-destructive" role="status">
          {t("workspace.branchMissingNamed", { branch: plan.branch ?? "" })}
        </span>
      ) : null}
      <Button
        size="sm"
        variant="outline"
        disabled={!plan.canSeeChanges}
        // A missing branch has its badge; otherwise a disabled button says why there is nothing to open.
        title={plan.canSeeChanges || plan.missing ? undefined : t("workspace.noCompare")}
        onClick={git.seeChanges}
      >
        {t("workspace.seeChanges")}
      </Button>
      <Button
        size="sm"
        variant="outline"
        disabled={!git.folder || !plan.trialBranch || git.trying}
        aria-pressed={git.inTrial}
        title={t("workspace.tryHint")}
        onClick={() => void git.tryOnComputer()}
      >
        {git.inTrial ? t("workspace.inTrial") : t("workspace.tryOnComputer")}
      </Button>
      {git.dialog}
    </div>
  );
}

export type TaskGitCommandKind = "changes" | "trial";

/**
 * One of a task's git actions asked for from elsewhere (a card's menu): it
 * runs once the folder's tree is known, shows the diff dialog while the
 * changes are open, and calls onDone when it is over.
 */
export function TaskGitCommand(props: TaskGitSource & { action: TaskGitCommandKind; onDone: () => void }) {
  const git = useTaskGit(props);
  const { plan } = git;
  const finish = useRef(props.onDone);
  finish.current = props.onDone;
  const opened = useRef(false);

  useOnceWhenReady(true, git.settled, () => {
    if (props.action === "changes") {
      if (!git.seeChanges()) finish.current();
    } else if (plan.trialBranch) {
      void git.tryOnComputer().finally(() => finish.current());
    } else {
      const text = plan.missing
        ? translate("workspace.branchMissingNamed", { branch: plan.branch ?? "" })
        : translate("workspace.trialFailed", { name: props.task.name });
      toast.error(text);
      finish.current();
    }
  });

  useEffect(() => {
    if (git.open) opened.current = true;
    else if (opened.current) finish.current();
  }, [git.open]);

  return git.desktop ? git.dialog : null;
}
