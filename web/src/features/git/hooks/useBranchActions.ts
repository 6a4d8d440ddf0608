// The workspace panel's git operations on one folder: each stores the tree
// the host answered and says how it went through a toast.
import { useCallback, useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { askConfirmation } from "@/ui/confirm";
import {
  gitCheckoutBranch,
  gitCreateBranch,
  gitDeleteBranch,
  gitPreviewBranch,
  gitPushBranch,
  gitSyncBranch,
  type GitPreviewResult,
  type GitTreeSnapshot,
  type GitUser,
} from "../api";
import { deleteTaskAtomic } from "@/features/tasks";
import { describeBranchTasks, tasksOnBranch } from "../flows/branchTasks";
import { mergeBranchFromPanel } from "../flows/manualMerge";
import { errorText } from "../model/errorText";
import type { GitTask } from "../model/gitTask";
import { cachedGitTree, invalidateGitTree, setCachedGitTree } from "../model/gitTreeCache";

export interface BranchActionScope {
  cwd: string | null | undefined;
  projectId: string;
  accountId?: string | null;
  tasks: readonly GitTask[];
  gitUser?: GitUser;
  /** Starts an agent on a conflicted branch's task with the instruction to resolve it. */
  startResolution?: (task: GitTask, instruction: string) => Promise<unknown>;
  runningTaskIds?: readonly string[];
}

export interface BranchActions {
  busy: ReadonlySet<string>;
  trial: GitPreviewResult | null;
  merge: (branch: string, parent: string | null) => Promise<void>;
  preview: (branch: string) => Promise<void>;
  sync: (branch: string) => Promise<void>;
  push: (branch: string) => Promise<void>;
  discard: (branch: string, title: string) => Promise<void>;
  checkout: (branch: string) => Promise<void>;
  create: (name: string, base: string) => Promise<boolean>;
}

type Operation = (cwd: string) => Promise<void>;

/** Whether the tasks that worked on a discarded branch go too; closing the question keeps them. */
function askDeleteLinkedTasks(count: number): Promise<boolean> {
  return askConfirmation(translate("workspace.discardTasksToo", { count }), {
    confirmLabel: translate("workspace.discardTasksConfirm"),
    cancelLabel: translate("workspace.discardKeepTasks"),
  });
}

async function deleteLinkedTask(accountId: string | null | undefined, projectId: string, task: GitTask): Promise<void> {
  if (!accountId) throw new Error(translate("errors.accountUnavailable"));
  await deleteTaskAtomic({ accountId, projectId: task.project_id ?? projectId, taskId: task.id });
}

export function useBranchActions(scope: BranchActionScope): BranchActions {
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [trial, setTrial] = useState<GitPreviewResult | null>(null);
  const syncing = useRef(false);
  const { cwd, projectId, accountId, tasks, gitUser, startResolution, runningTaskIds } = scope;

  const run = useCallback(
    async (branch: string, operation: Operation, failureText: (error: unknown) => string): Promise<boolean> => {
      if (!cwd) {
        toast.error(translate("workspace.connectFolder"));
        return false;
      }
      setBusy((current) => new Set(current).add(branch));
      try {
        await operation(cwd);
        return true;
      } catch (error) {
        toast.error(failureText(error));
        return false;
      } finally {
        setBusy((current) => {
          const next = new Set(current);
          next.delete(branch);
          return next;
        });
      }
    },
    [cwd],
  );

  const store = useCallback((folder: string, tree: GitTreeSnapshot) => setCachedGitTree(folder, tree), []);

  const merge = useCallback(
    async (branch: string, parent: string | null) => {
      if (!parent) {
        toast.error(translate("workspace.pickTargetBranch"));
        return;
      }
      await run(
        branch,
        async (folder) => {
          await mergeBranchFromPanel({
            cwd: folder,
            branch,
            parent,
            tasks,
            gitUser,
            accountId,
            projectId,
            defaultBranch: cachedGitTree(folder)?.defaultBranch,
            onTree: (tree) => store(folder, tree),
            startResolution,
            runningTaskIds: new Set(runningTaskIds ?? []),
          });
        },
        (error) => errorText(error, translate("workspace.mergeFailed", { source: branch, target: parent })),
      );
    },
    [accountId, gitUser, projectId, run, store, tasks, startResolution, runningTaskIds],
  );

  const preview = useCallback(
    async (branch: string) => {
      await run(
        branch,
        async (folder) => {
          const result = await gitPreviewBranch(folder, branch, { gitUser });
          store(folder, result.tree);
          setTrial(result);
          toast.success(translate("workspace.trialReady"));
        },
        (error) => errorText(error, translate("workspace.trialFailed", { name: describeBranchTasks(branch, tasks) })),
      );
    },
    [gitUser, run, store, tasks],
  );

  const sync = useCallback(
    async (branch: string) => {
      if (syncing.current) return;
      syncing.current = true;
      const done = await run(
        branch,
        async (folder) => {
          store(folder, await gitSyncBranch(folder, branch, gitUser));
          toast.success(translate("workspace.syncSuccess", { branch }));
        },
        (error) => errorText(error, translate("workspace.syncFailed")),
      );
      syncing.current = false;
      if (!done && cwd) void invalidateGitTree(cwd);
    },
    [cwd, gitUser, run, store],
  );

  const push = useCallback(
    async (branch: string) => {
      await run(
        branch,
        async (folder) => {
          store(folder, await gitPushBranch(folder, branch, { gitUser }));
          toast.success(translate("workspace.savedOnline", { branch: describeBranchTasks(branch, tasks) }));
        },
        (error) => errorText(error, translate("workspace.saveFailed")),
      );
    },
    [gitUser, run, store, tasks],
  );

  const discard = useCallback(
    async (branch: string, title: string) => {
      await run(
        branch,
        async (folder) => {
          if (!(await askConfirmation(translate("tasks.discardBranchConfirm", { name: title })))) return;
          const linked = tasksOnBranch(branch, tasks);
          const withTasks = linked.length > 0 && (await askDeleteLinkedTasks(linked.length));
          const name = describeBranchTasks(branch, tasks);
          store(folder, await gitDeleteBranch(folder, branch));
          if (withTasks) {
            for (const task of linked) await deleteLinkedTask(accountId, projectId, task);
          }
          toast.success(translate(withTasks ? "workspace.discardedWithTask" : "workspace.discarded", { name }));
        },
        (error) => errorText(error, translate("workspace.discardFailed")),
      );
    },
    [accountId, projectId, run, store, tasks],
  );

  const checkout = useCallback(
    async (branch: string) => {
      await run(
        branch,
        async (folder) => {
          await gitCheckoutBranch(folder, branch);
          await invalidateGitTree(folder);
          toast.success(translate("workspace.checkedOut", { branch }));
        },
        (error) => errorText(error, translate("workspace.checkoutFailed", { branch })),
      );
    },
    [run],
  );

  const create = useCallback(
    (name: string, base: string) =>
      run(
        name,
        async (folder) => store(folder, await gitCreateBranch(folder, name.trim(), base)),
        (error) => errorText(error, translate("workspace.createStartBranchFailed")),
      ),
    [run, store],
  );

  return { busy, trial, merge, preview, sync, push, discard, checkout, create };
}
