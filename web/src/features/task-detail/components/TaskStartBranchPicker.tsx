import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  branchLabel,
  GitWorkspacePanel,
  isSameBranch,
  startBranchChoice,
  tasksOnBranch,
  trimmedOrNull,
  useGitTree,
  type GitTask,
  type GitUser,
} from "@/features/git";
import { Button, Input } from "@/ui/kit";
import { BASE_BRANCH_LIMIT } from "../model/taskForm";

/** What the task form knows of the branch a task starts from; absent when the project does not use git. */
export interface StartBranchContext {
  projectId: string;
  projectName: string;
  /** The project's folder on this computer, when it has one. */
  folder: string | null;
  /** The default when nothing is chosen: the parent's branch, else the project's primary one. */
  preferred: string | null;
  /** The branch the task has or will have, which it cannot start from. */
  ownBranch: string | null;
  /** The task's branch exists: its starting point is fixed. */
  locked: boolean;
  tasks: readonly GitTask[];
  gitUser?: GitUser;
}

export interface TaskStartBranchPickerProps {
  inputId: string;
  context: StartBranchContext;
  value: string | null;
  disabled: boolean;
  /** The user's choice, or null when they clear it. */
  onPick(branch: string | null): void;
  /** The picker's own default, which is not an edit of the user. */
  onDefault(branch: string): void;
}

/**
 * The branch a task starts from, picked from the folder's git tree in the
 * workspace panel's selection mode. Without the folder on this computer
 * (or outside the desktop application) the value stays a plain field.
 */
export function TaskStartBranchPicker({
  inputId,
  context,
  value,
  disabled,
  onPick,
  onDefault,
}: TaskStartBranchPickerProps) {
  const t = useTranslate();
  const folder = isDesktopApp() ? trimmedOrNull(context.folder) : null;
  const active = folder !== null && !context.locked;
  const { tree, loading } = useGitTree(folder, active);
  const [open, setOpen] = useState(false);
  const cleared = useRef(false);
  const chosen = trimmedOrNull(value);

  useEffect(() => {
    if (active && tree && !chosen && !cleared.current) onDefault(startBranchChoice(tree, context.preferred));
  }, [active, tree, chosen, context.preferred, onDefault]);

  if (!active) {
    return (
      <>
        <Input
          id={inputId}
          maxLength={BASE_BRANCH_LIMIT}
          value={value ?? ""}
          disabled={disabled || context.locked}
          onChange={(event) => onPick(event.target.value || null)}
        />
        <p className="text-xs text-muted-foreground">
          {t(context.locked ? "workspace.startLocked" : "workspace.connectRepo")}
        </p>
      </>
    );
  }
  if (!chosen && !tree && loading) {
    return (
      <p id={inputId} role="status" className="text-sm text-muted-foreground">
        {t("workspace.readingTree")}
      </p>
    );
  }

  const row = chosen ? tree?.branches.find((branch) => isSameBranch(branch.name, chosen)) : undefined;
  const label = row ? branchLabel(row, tasksOnBranch(row.name, context.tasks), tree?.defaultBranch ?? null) : chosen;
  const pick = (branch: string | null) => {
    cleared.current = branch === null;
    onPick(branch);
  };
  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <Button
          id={inputId}
          type="button"
          variant="outline"
          data-branch={chosen ?? ""}
          disabled={disabled}
          onClick={() => setOpen(true)}
        >
          {label ?? t("workspace.pickFromTree")}
        </Button>
        {chosen && label !== chosen ? <code className="text-xs text-muted-foreground">{chosen}</code> : null}
        {chosen ? (
          <Button type="button" size="sm" variant="ghost" disabled={disabled} onClick={() => pick(null)}>
            {t("workspace.clearStartBranch")}
          </Button>
        ) : null}
      </div>
      <p className="text-xs text-muted-foreground">{t("workspace.pickStartHint")}</p>
      <GitWorkspacePanel
        open={open}
        onOpenChange={setOpen}
        cwd={folder}
        projectId={context.projectId}
        projectName={context.projectName}
        tasks={context.tasks}
        gitUser={context.gitUser}
        selectionMode
        selectedBranch={chosen}
        excludeBranch={context.ownBranch}
        onSelectBranch={(branch) => {
          pick(branch);
          setOpen(false);
        }}
      />
    </>
  );
}
