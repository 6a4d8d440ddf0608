import { useEffect, useMemo, useState, type FormEvent, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  Alert,
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
} from "@/ui/kit";
import type { GitUser } from "../api";
import { tasksOnBranch } from "../flows/branchTasks";
import { isSameBranch, PREVIEW_BRANCH } from "../model/branchNames";
import type { GitTask } from "../model/gitTask";
import {
  branchGroup,
  branchLabel,
  branchParentName,
  compareBaseOfBranch,
  panelDefaultBranch,
  TREE_STATES,
  visibleBranches,
} from "../model/workspaceRows";
import { useBranchActions } from "../hooks/useBranchActions";
import { useGitTree } from "../hooks/useGitTree";
import { useBranchSnapshot, useGitSnapshot } from "../flows/snapshotPolling";
import { BranchRowCard } from "./BranchRowCard";
import { GitDiffDialog } from "./GitDiffDialog";
import { ReleaseHistoryView } from "./ReleasesView";

/** While tasks run, the panel reads the tree again this often. */
export const RUNNING_REFRESH_MS = 10_000;

export interface GitWorkspacePanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cwd: string | null | undefined;
  projectId: string;
  projectName?: string;
  accountId?: string | null;
  tasks: readonly GitTask[];
  runningTaskIds?: readonly string[];
  gitUser?: GitUser;
  releaseEnabled?: boolean;
  changelogEnabled?: boolean;
  canManageReleases?: boolean;
  /** Opens a task that release notes name. */
  onOpenTask?: (task: { id: string }) => void;
  /** The control that runs the project's own application on the folder's default branch. */
  runButton?: (defaultBranch: string | null) => ReactNode;
}

function CreateBranchForm(props: {
  bases: string[];
  initialBase: string;
  onCreate: (name: string, base: string) => Promise<boolean>;
}) {
  const t = useTranslate();
  const [name, setName] = useState("");
  const [base, setBase] = useState(props.initialBase);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() && (await props.onCreate(name, base || props.initialBase))) setName("");
  };
  return (
    <form className="mt-4 flex flex-wrap items-center gap-2" onSubmit={(event) => void submit(event)}>
      <Input
        className="w-56"
        aria-label={t("workspace.newBranchName")}
        placeholder="feat/nome-branch"
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <select
        aria-label={t("workspace.newBranchBase")}
        className="h-10 rounded-md border border-input bg-card px-2 text-sm"
        value={base || props.initialBase}
        onChange={(event) => setBase(event.target.value)}
      >
        {props.bases.map((option) => (
          <option key={option} value={option}>
            {option}
          </option>
        ))}
      </select>
      <Button type="submit" size="sm" disabled={!name.trim()}>
        {t("workspace.createStartBranch")}
      </Button>
    </form>
  );
}

/** "Plinthwick Tree": the folder's branches as the work of the project's tasks, with what can be done to each. */
export function GitWorkspacePanel(props: GitWorkspacePanelProps) {
  const { open, cwd, projectId, tasks } = props;
  const t = useTranslate();
  const { tree, loading, error, refresh } = useGitTree(cwd, open);
  const actions = useBranchActions({ cwd, projectId, accountId: props.accountId, tasks, gitUser: props.gitUser });
  const [diff, setDiff] = useState<{ branch: string; base: string } | null>(null);
  const [tab, setTab] = useState<"branches" | "releases">("branches");
  const [releaseBusy, setReleaseBusy] = useState(false);
  const branchDiff = useBranchSnapshot(cwd, diff?.branch, diff?.base, diff !== null);
  const working = useGitSnapshot(cwd, open);
  const [workingOpen, setWorkingOpen] = useState(false);
  const changedCount = working.snapshot?.files.length ?? 0;
  const runningIds = useMemo(() => new Set(props.runningTaskIds ?? []), [props.runningTaskIds]);
  const runningKey = [...runningIds].sort().join(",");

  useEffect(() => {
    if (!open || !cwd || !runningKey) return;
    void refresh();
    const timer = setInterval(() => void refresh(), RUNNING_REFRESH_MS);
    return () => clearInterval(timer);
  }, [open, cwd, runningKey, refresh]);

  const rows = useMemo(() => visibleBranches(tree, tasks), [tree, tasks]);
  const defaultBranch = panelDefaultBranch(tree, rows);
  const shown = rows.filter((row) => !isSameBranch(row.name, defaultBranch) && row.name !== PREVIEW_BRANCH);
  const entries = shown.map((row) => {
    const linked = tasksOnBranch(row.name, tasks);
    return { row, linked, group: branchGroup(row, linked, runningIds) };
  });
  const localNames = (tree?.branches ?? []).map((row) => row.name).filter((name) => name !== PREVIEW_BRANCH);

  return (
    <Dialog open={open} onOpenChange={(next) => (next || !releaseBusy ? props.onOpenChange(next) : undefined)}>
      <DialogContent className="max-w-3xl">
        <DialogHeader>
          <DialogTitle>Plinthwick Tree</DialogTitle>
          <DialogDescription>{t(tab === "releases" ? "projects.releaseHint" : "workspace.treeBody")}</DialogDescription>
          {props.releaseEnabled ? (
            <div role="tablist" className="flex gap-2">
              {(["branches", "releases"] as const).map((name) => (
                <Button
                  key={name}
                  role="tab"
                  size="sm"
                  variant={tab === name ? "default" : "outline"}
                  aria-selected={tab === name}
                  disabled={releaseBusy}
                  onClick={() => setTab(name)}
                >
                  {t(name === "releases" ? "projects.releaseEnabled" : "projects.treeBranches")}
                </Button>
              ))}
            </div>
          ) : null}
        </DialogHeader>
        <DialogBody className="overflow-y-auto">
          {tab === "releases" && props.releaseEnabled ? (
            cwd && isDesktopApp() ? (
              <ReleaseHistoryView
                cwd={cwd}
                gitUser={props.gitUser}
                changelogEnabled={props.changelogEnabled ?? false}
                canManage={props.canManageReleases ?? false}
                onBusyChange={setReleaseBusy}
                onChanged={() => void refresh()}
                tasks={tasks}
                projectId={projectId}
                onOpenTask={props.onOpenTask}
              />
            ) : (
              <p>{t("projects.releaseDesktop")}</p>
            )
          ) : (
            <>
              <div className="mb-3 flex justify-end gap-2">
                {props.runButton?.(defaultBranch || null)}
                <Button size="sm" variant="outline" disabled={!working.snapshot} onClick={() => setWorkingOpen(true)}>
                  {t("workspace.changedFiles")} <span className="rounded bg-muted px-1">{changedCount}</span>
                </Button>
                <Button size="sm" variant="outline" disabled={loading || !cwd} onClick={() => void refresh()}>
                  {t("workspace.refresh")}
                </Button>
              </div>
              {error ? <Alert variant="destructive">{error}</Alert> : null}
              {!cwd ? <p>{t("workspace.connectForTree")}</p> : null}
              {cwd && !tree && loading ? <p role="status">{t("workspace.readingTasks")}</p> : null}
              {tree && entries.length === 0 ? <p>{t("workspace.noPlinthwickTasks")}</p> : null}
              {TREE_STATES.map(({ group, labelKey }) => {
                const members = entries.filter((entry) => entry.group === group);
                if (members.length === 0) return null;
                return (
                  <section key={group} aria-label={t(labelKey)} className="mb-4">
                    <h3 className="mb-2 text-sm font-semibold">{t(labelKey)}</h3>
                    <ul className="flex flex-col gap-2">
                      {members.map(({ row, linked }) => (
                        <BranchRowCard
                          key={row.name}
                          row={row}
                          title={branchLabel(row, linked, defaultBranch)}
                          linked={linked}
                          running={linked.some((task) => runningIds.has(task.id))}
                          parent={branchParentName(row, defaultBranch)}
                          compareBase={compareBaseOfBranch(row, linked, defaultBranch)}
                          defaultBranch={defaultBranch}
                          hasRemote={tree?.hasRemote ?? false}
                          actions={actions}
                          onSeeChanges={(branch, base) => setDiff({ branch, base })}
                        />
                      ))}
                    </ul>
                  </section>
                );
              })}
              {tree ? (
                <CreateBranchForm
                  bases={localNames}
                  initialBase={defaultBranch ?? tree.current ?? localNames[0] ?? "main"}
                  onCreate={actions.create}
                />
              ) : null}
            </>
          )}
        </DialogBody>
        <GitDiffDialog
          open={diff !== null}
          onOpenChange={(next) => (next ? undefined : setDiff(null))}
          snapshot={branchDiff.snapshot}
          loading={branchDiff.loading}
          onRefresh={() => void branchDiff.refresh({ fetchRemote: true })}
        />
        <GitDiffDialog
          open={workingOpen}
          onOpenChange={setWorkingOpen}
          snapshot={working.snapshot}
          loading={working.loading}
          onRefresh={() => void working.refresh()}
        />
      </DialogContent>
    </Dialog>
  );
}
