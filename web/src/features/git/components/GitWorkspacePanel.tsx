import { useEffect, useMemo, useState, type FormEvent, type ReactNode } from "react";
import { useAgentRuntime } from "@/features/agent-runtime";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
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
import type { GitBranchRow, GitTreeSnapshot, GitUser } from "../api";
import { tasksOnBranch } from "../flows/branchTasks";
import { isSameBranch, PREVIEW_BRANCH } from "../model/branchNames";
import { trimmedOrNull, type GitTask } from "../model/gitTask";
import {
  branchGroup,
  branchLabel,
  branchParentName,
  compareBaseOfBranch,
  panelDefaultBranch,
  branchTree,
  tasksWithoutBranch,
  TREE_STATES,
  visibleBranches,
  type BranchGroup,
  type BranchNode,
  type PendingRow,
} from "../model/workspaceRows";
import { useBranchActions, type BranchActions } from "../hooks/useBranchActions";
import { useGitTree } from "../hooks/useGitTree";
import { useBranchSnapshot, useGitSnapshot } from "../flows/snapshotPolling";
import { BranchDetail, type DetailRow } from "./BranchDetail";
import { BranchRowCard, PendingRowCard } from "./BranchRowCard";
import { GitDiffDialog } from "./GitDiffDialog";
import { SelectionRow } from "./SelectionRow";
import { ReleaseHistoryView } from "./ReleasesView";
import { activeTrial, TrialStrip } from "./TrialStrip";

/** While tasks run, the panel reads the tree again this often. */
export const RUNNING_REFRESH_MS = 10_000;

/**
 * The project's git on another of the user's computers, for a page that has
 * no folder of the project: that computer reads the tree and pushes.
 */
export interface RemoteGitRoad {
  tree: GitTreeSnapshot | null;
  loading: boolean;
  error: string | null;
  refresh: () => Promise<void>;
  /** The computer that serves, once one is chosen. */
  runnerId: string | null;
  /** The chooser of that computer, drawn in the toolbar. */
  runnerPicker: ReactNode;
  pushBusy: boolean;
  pushMessage: string | null;
  push: (runnerId: string, branch: string) => Promise<void>;
}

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
  /** Starts an agent on a task of a conflicted branch, with the instruction to resolve the conflicts. */
  onResolveConflict?: (task: GitTask, instruction: string) => Promise<unknown>;
  /** Set when the folder is on another computer: the tree and the pushes go through it. */
  remote?: RemoteGitRoad | null;
  /** Shows a row's detail inline under it and leaves out the verify controls. */
  compact?: boolean;
  /** Turns the panel into the picker of the branch a task starts from. */
  selectionMode?: boolean;
  selectedBranch?: string | null;
  /** A branch the picker does not offer, such as the task's own. */
  excludeBranch?: string | null;
  onSelectBranch?: (branch: string) => void;
}

function CreateBranchForm(props: {
  bases: string[];
  initialBase: string;
  busy: boolean;
  onCreate: (name: string, base: string) => Promise<boolean>;
}) {
  const t = useTranslate();
  const [name, setName] = useState("");
  const [base, setBase] = useState(props.initialBase);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() && !props.busy && (await props.onCreate(name, base || props.initialBase))) setName("");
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
      <Button type="submit" size="sm" disabled={!name.trim() || props.busy}>
        {t("workspace.createStartBranch")}
      </Button>
    </form>
  );
}

/** The remote computer pushes in place of the folder; one push at a time. */
function remotePushActions(actions: BranchActions, remote: RemoteGitRoad): BranchActions {
  return {
    ...actions,
    push: async (branch) => {
      if (!remote.runnerId) {
        toast.error(translate("runnerService.chooseComputer"));
        return;
      }
      await remote.push(remote.runnerId, branch);
    },
  };
}

interface PanelEntry {
  row: GitBranchRow;
  linked: GitTask[];
  group: BranchGroup;
}

/** The row whose detail is shown: the chosen one while listed, else the first ready, running or any row. */
function chosenDetail(
  entries: readonly PanelEntry[],
  pending: readonly PendingRow[],
  chosen: string | null,
): DetailRow | null {
  const asDetail = (entry: PanelEntry): DetailRow => ({
    kind: "branch",
    row: entry.row,
    running: entry.group === "running",
  });
  const picked = entries.find((entry) => entry.row.name === chosen);
  if (picked) return asDetail(picked);
  const waiting = pending.find((row) => row.name === chosen);
  if (waiting) return { kind: "pending", row: waiting };
  const first = entries.find((entry) => entry.group === "ready") ?? entries.find((entry) => entry.group === "running");
  if (first) return asDetail(first);
  if (pending[0]) return { kind: "pending", row: pending[0] };
  return entries[0] ? asDetail(entries[0]) : null;
}

function detailTitle(detail: DetailRow, tasks: readonly GitTask[], defaultBranch: string | null): string {
  if (detail.kind === "pending") return detail.row.task.name;
  return branchLabel(detail.row, tasksOnBranch(detail.row.name, tasks), defaultBranch);
}

function descriptionKey(picking: boolean, tab: "branches" | "releases"): string {
  if (picking) return "workspace.pickStartBody";
  return tab === "releases" ? "projects.releaseHint" : "workspace.treeBody";
}

/** "Plinthwick Tree": the folder's branches as the work of the project's tasks, with what can be done to each. */
export function GitWorkspacePanel(props: GitWorkspacePanelProps) {
  const { open, cwd, projectId, tasks, remote } = props;
  const t = useTranslate();
  const local = useGitTree(cwd, open && !remote);
  // The tasks the page names as running, and those the agent runtime runs in this project now.
  const runtimeRunning = useAgentRuntime().projects[projectId]?.runningTaskIds;
  const runningKey = [...new Set([...(props.runningTaskIds ?? []), ...(runtimeRunning ?? [])])].sort().join(",");
  const runningList = useMemo(() => (runningKey ? runningKey.split(",") : []), [runningKey]);
  const runningIds = useMemo(() => new Set(runningList), [runningList]);
  const { tree, loading, error, refresh } = remote ?? local;
  const folderActions = useBranchActions({
    cwd,
    projectId,
    accountId: props.accountId,
    tasks,
    gitUser: props.gitUser,
    startResolution: props.onResolveConflict,
    runningTaskIds: runningList,
  });
  const actions = remote ? remotePushActions(folderActions, remote) : folderActions;
  const pushBusy = remote?.pushBusy ?? false;
  const source = remote ? remote.runnerId : cwd;
  const [diff, setDiff] = useState<{ branch: string; base: string } | null>(null);
  const [tab, setTab] = useState<"branches" | "releases">("branches");
  const [releaseBusy, setReleaseBusy] = useState(false);
  const [creating, setCreating] = useState(false);
  const branchDiff = useBranchSnapshot(cwd, diff?.branch, diff?.base, diff !== null);
  const picking = props.selectionMode ?? false;
  const compact = props.compact ?? false;
  const working = useGitSnapshot(cwd, open && !picking);
  const [workingOpen, setWorkingOpen] = useState(false);
  const changedCount = working.snapshot?.files.length ?? 0;

  useEffect(() => {
    if (!open || !source || !runningKey || pushBusy) return;
    void refresh();
    const timer = setInterval(() => void refresh(), RUNNING_REFRESH_MS);
    return () => clearInterval(timer);
  }, [open, source, runningKey, pushBusy, refresh]);

  const seeChanges = (branch: string, base: string) => {
    if (cwd) setDiff({ branch, base });
    else toast.error(translate("workspace.connectFolder"));
  };

  const rows = useMemo(() => visibleBranches(tree, tasks), [tree, tasks]);
  const defaultBranch = panelDefaultBranch(tree, rows);
  const shown = rows.filter((row) => !isSameBranch(row.name, defaultBranch) && row.name !== PREVIEW_BRANCH);
  const entries = shown.map((row) => {
    const linked = tasksOnBranch(row.name, tasks);
    return { row, linked, group: branchGroup(row, linked, runningIds) };
  });
  const localNames = (tree?.branches ?? []).map((row) => row.name).filter((name) => name !== PREVIEW_BRANCH);
  const pending = tasksWithoutBranch(shown, tasks, runningIds, defaultBranch);
  const [chosen, setChosen] = useState<string | null>(null);
  const detail = chosenDetail(entries, pending, chosen);
  const trial = activeTrial(actions.trial, tree);
  const [view, setView] = useState<"list" | "tree">("list");
  const choose = (branch: string) => setChosen((previous) => (compact && previous === branch ? null : branch));
  const inlineDetail = (row: GitBranchRow, running: boolean) =>
    compact && chosen === row.name ? (
      <BranchDetail
        detail={{ kind: "branch", row, running }}
        title={branchLabel(row, tasksOnBranch(row.name, tasks), defaultBranch)}
        parent={branchParentName(row, defaultBranch)}
      />
    ) : null;
  const selectable = picking
    ? (tree?.branches ?? []).filter(
        (row) => row.name !== PREVIEW_BRANCH && !isSameBranch(row.name, props.excludeBranch),
      )
    : [];
  const createBranch = async (name: string, base: string) => {
    setCreating(true);
    try {
      const created = await actions.create(name, base);
      if (created && picking) props.onSelectBranch?.(name.trim());
      return created;
    } finally {
      setCreating(false);
    }
  };

  const rowCard = ({ row, linked, group }: PanelEntry, children?: ReactNode) => (
    <BranchRowCard
      key={row.name}
      row={row}
      title={branchLabel(row, linked, defaultBranch)}
      linked={linked}
      running={group === "running"}
      parent={branchParentName(row, defaultBranch)}
      compareBase={compareBaseOfBranch(row, linked, defaultBranch)}
      defaultBranch={defaultBranch}
      hasRemote={tree?.hasRemote ?? false}
      syncHere={!remote}
      pushBusy={pushBusy}
      actions={actions}
      onSeeChanges={seeChanges}
      chosen={compact ? chosen === row.name : detail?.row.name === row.name}
      onChoose={choose}
    >
      {inlineDetail(row, group === "running")}
      {children}
    </BranchRowCard>
  );
  const pendingCard = (row: PendingRow) => (
    <PendingRowCard key={row.name} row={row} chosen={detail?.row.name === row.name} onChoose={choose} />
  );
  const treeNode = (node: BranchNode): ReactNode => {
    const children = node.children.length ? (
      <ul className="ml-4 mt-2 flex flex-col gap-2 border-l border-border pl-3">{node.children.map(treeNode)}</ul>
    ) : null;
    if (isSameBranch(node.row.name, defaultBranch)) {
      return (
        <li key={node.row.name} data-branch={node.row.name}>
          <span className="font-medium">{t("workspace.treeMain")}</span>
          {children}
        </li>
      );
    }
    const entry = entries.find((candidate) => candidate.row.name === node.row.name);
    return entry ? rowCard(entry, children) : null;
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => (next || !(releaseBusy || creating) ? props.onOpenChange(next) : undefined)}
    >
      <DialogContent className="max-w-3xl">
        <DialogHeader>
          <DialogTitle>{picking ? t("workspace.pickStartTask") : "Plinthwick Tree"}</DialogTitle>
          <DialogDescription>{t(descriptionKey(picking, tab))}</DialogDescription>
          {props.releaseEnabled && !picking ? (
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
          {tab === "releases" && props.releaseEnabled && !picking ? (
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
              <div className="mb-3 flex flex-wrap items-center justify-end gap-2">
                {remote ? <div className="mr-auto">{remote.runnerPicker}</div> : null}
                {picking ? null : (
                  <div role="group" aria-label={t("workspace.viewMode")} className="flex gap-1">
                    {(["list", "tree"] as const).map((mode) => (
                      <Button
                        key={mode}
                        size="sm"
                        variant={view === mode ? "default" : "outline"}
                        aria-pressed={view === mode}
                        onClick={() => setView(mode)}
                      >
                        {t(mode === "tree" ? "workspace.viewTree" : "workspace.viewList")}
                      </Button>
                    ))}
                  </div>
                )}
                {remote || compact || picking ? null : props.runButton?.(defaultBranch || null)}
                {remote || compact || picking ? null : (
                  <Button size="sm" variant="outline" disabled={!working.snapshot} onClick={() => setWorkingOpen(true)}>
                    {t("workspace.changedFiles")} <span className="rounded bg-muted px-1">{changedCount}</span>
                  </Button>
                )}
                <Button
                  size="sm"
                  variant="outline"
                  disabled={loading || pushBusy || !source}
                  onClick={() => void refresh()}
                >
                  {t("workspace.refresh")}
                </Button>
              </div>
              {remote?.pushMessage ? (
                <p role="status" className="mb-2 text-sm text-muted-foreground">
                  {remote.pushMessage}
                </p>
              ) : null}
              {error ? <Alert variant="destructive">{error}</Alert> : null}
              {tree && defaultBranch ? (
                <p className="mb-2 text-sm">
                  <span className="font-medium">{t("workspace.treeMain")}</span>
                  {" · "}
                  {tree.current && !isSameBranch(tree.current, defaultBranch)
                    ? t("workspace.openInFolderNamed", { name: tree.current })
                    : t("workspace.openInFolder")}
                </p>
              ) : null}
              {trial && !remote ? <TrialStrip trial={trial} current={tree?.current ?? null} tasks={tasks} /> : null}
              {detail && !compact && !picking ? (
                <BranchDetail
                  detail={detail}
                  title={detailTitle(detail, tasks, defaultBranch)}
                  parent={detail.kind === "pending" ? detail.row.parent : branchParentName(detail.row, defaultBranch)}
                />
              ) : null}
              {!cwd && !remote ? <p>{t("workspace.connectForTree")}</p> : null}
              {source && !tree && loading ? <p role="status">{t("workspace.readingTasks")}</p> : null}
              {tree && !picking && entries.length === 0 && pending.length === 0 ? (
                <p>{t("workspace.noPlinthwickTasks")}</p>
              ) : null}
              {picking ? (
                <ul role="listbox" aria-label={t("workspace.pickStartTask")} className="mb-4 flex flex-col gap-2">
                  {selectable.map((row) => {
                    const linked = tasksOnBranch(row.name, tasks);
                    return (
                      <SelectionRow
                        key={row.name}
                        row={row}
                        title={branchLabel(row, linked, defaultBranch)}
                        linked={linked}
                        tasks={tasks}
                        runningIds={runningIds}
                        selected={isSameBranch(row.name, props.selectedBranch)}
                        onSelect={(branch) => props.onSelectBranch?.(branch)}
                      />
                    );
                  })}
                </ul>
              ) : view === "tree" ? (
                <ul aria-label={t("workspace.viewTree")} className="mb-4 flex flex-col gap-2">
                  {branchTree(rows.filter((row) => row.name !== PREVIEW_BRANCH)).map(treeNode)}
                  {pending.map(pendingCard)}
                </ul>
              ) : (
                TREE_STATES.map(({ group, labelKey }) => {
                  const members = entries.filter((entry) => entry.group === group);
                  const waiting = group === "running" ? pending : [];
                  if (members.length === 0 && waiting.length === 0) return null;
                  return (
                    <section key={group} aria-label={t(labelKey)} className="mb-4">
                      <h3 className="mb-2 text-sm font-semibold">{t(labelKey)}</h3>
                      <ul className="flex flex-col gap-2">
                        {members.map((entry) => rowCard(entry))}
                        {waiting.map(pendingCard)}
                      </ul>
                    </section>
                  );
                })
              )}
              {tree && !remote ? (
                <CreateBranchForm
                  bases={localNames}
                  initialBase={
                    (picking ? trimmedOrNull(props.selectedBranch) : null) ??
                    defaultBranch ??
                    tree.current ??
                    localNames[0] ??
                    "main"
                  }
                  busy={creating}
                  onCreate={createBranch}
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
