import { useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import type { GitBranchRow } from "../api";
import { isSameBranch } from "../model/branchNames";
import type { GitTask } from "../model/gitTask";
import {
  branchNeedsSync,
  branchRemoteText,
  branchStatusText,
  canMergeRow,
  isWorkBranch,
  offersSaveOnline,
  type PendingRow,
} from "../model/workspaceRows";
import type { BranchActions } from "../hooks/useBranchActions";

export interface BranchRowCardProps {
  row: GitBranchRow;
  title: string;
  linked: readonly GitTask[];
  running: boolean;
  parent: string | null;
  compareBase: string | null;
  defaultBranch: string | null;
  hasRemote: boolean;
  /** False where the folder is on another computer: that one only pushes. */
  syncHere: boolean;
  /** A push of another computer is under way. */
  pushBusy: boolean;
  actions: BranchActions;
  onSeeChanges: (branch: string, base: string) => void;
  /** This row's detail is the one shown. */
  chosen: boolean;
  onChoose: (branch: string) => void;
  /** The rows under this one, in the tree view. */
  children?: ReactNode;
}

function DetailsButton({
  branch,
  chosen,
  onChoose,
}: {
  branch: string;
  chosen: boolean;
  onChoose: (branch: string) => void;
}) {
  const t = useTranslate();
  return (
    <Button size="sm" variant="ghost" aria-pressed={chosen} onClick={() => onChoose(branch)}>
      {t("workspace.showDetails")}
    </Button>
  );
}

/** A running task whose branch is not there yet: what it is going to work on. */
export function PendingRowCard(props: { row: PendingRow; chosen: boolean; onChoose: (branch: string) => void }) {
  const t = useTranslate();
  const { row } = props;
  return (
    <li className="rounded-lg border border-dashed border-border p-3" data-branch={row.name} data-pending={row.pending}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <span className="font-medium">{row.task.name}</span>
        <code className="text-xs text-muted-foreground">{row.name}</code>
      </div>
      <p className="text-sm text-muted-foreground">{t("workspace.agentWorking")}</p>
      <div className="mt-2 flex flex-wrap gap-2">
        <DetailsButton branch={row.name} chosen={props.chosen} onChoose={props.onChoose} />
      </div>
    </li>
  );
}

/** One branch of the panel: its state in words and what can be done with it. */
export function BranchRowCard(props: BranchRowCardProps) {
  const { row, title, linked, running, parent, compareBase, defaultBranch, hasRemote, actions } = props;
  const t = useTranslate();
  const [confirming, setConfirming] = useState(false);
  const busy = actions.busy.has(row.name);
  const inTrial = actions.trial?.source === row.name;
  const sync = props.syncHere && branchNeedsSync(row, hasRemote);

  return (
    <li className="rounded-lg border border-border p-3" data-branch={row.name} aria-busy={busy || undefined}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <span className="font-medium">{title}</span>
        <code className="text-xs text-muted-foreground">{row.name}</code>
      </div>
      <p className="text-sm text-muted-foreground">{branchStatusText(row, running)}</p>
      <p className="text-xs text-muted-foreground">{branchRemoteText(row)}</p>
      {confirming && parent ? (
        <div role="group" className="mt-2 rounded-md bg-muted p-2 text-sm">
          <p className="font-medium">{t("workspace.mergeConfirmTitle", { title, parent })}</p>
          <p>
            {t("workspace.mergeConfirmBody")} {linked.length > 0 ? t("workspace.mergeConfirmCard") : null}
          </p>
          <div className="mt-2 flex gap-2">
            <Button
              size="sm"
              disabled={busy}
              onClick={() => {
                setConfirming(false);
                void actions.merge(row.name, parent);
              }}
            >
              {t("workspace.yesMerge")}
            </Button>
            <Button size="sm" variant="outline" onClick={() => setConfirming(false)}>
              {t("common.cancel")}
            </Button>
          </div>
        </div>
      ) : null}
      <div className="mt-2 flex flex-wrap gap-2">
        {canMergeRow(row, running) ? (
          <Button size="sm" disabled={busy} onClick={() => setConfirming(true)}>
            {isSameBranch(parent, defaultBranch) ? t("workspace.mergeToMain") : t("workspace.mergeInto", { parent })}
          </Button>
        ) : null}
        {compareBase ? (
          <Button size="sm" variant="outline" onClick={() => props.onSeeChanges(row.name, compareBase)}>
            {t("workspace.seeChanges")}
          </Button>
        ) : null}
        {!running && parent && row.local ? (
          <Button
            size="sm"
            variant="outline"
            disabled={busy}
            aria-pressed={inTrial}
            title={t("workspace.tryHint")}
            onClick={() => void actions.preview(row.name)}
          >
            {inTrial ? t("workspace.inTrial") : t("workspace.tryOnComputer")}
          </Button>
        ) : null}
        {row.local && !row.current ? (
          <Button size="sm" variant="outline" disabled={busy} onClick={() => void actions.checkout(row.name)}>
            {t("workspace.checkout")}
          </Button>
        ) : null}
        {sync ? (
          <Button size="sm" variant="outline" disabled={busy} onClick={() => void actions.sync(row.name)}>
            {t("workspace.sync")}
          </Button>
        ) : null}
        {row.local && !sync && hasRemote && offersSaveOnline(row, defaultBranch) ? (
          <Button
            size="sm"
            variant="outline"
            disabled={busy || props.pushBusy}
            onClick={() => void actions.push(row.name)}
          >
            {t("workspace.saveOnline")}
          </Button>
        ) : null}
        <DetailsButton branch={row.name} chosen={props.chosen} onChoose={props.onChoose} />
        {!running && row.local && isWorkBranch(row, defaultBranch) ? (
          <Button size="sm" variant="destructive" disabled={busy} onClick={() => void actions.discard(row.name, title)}>
            {t("workspace.discard")}
          </Button>
        ) : null}
      </div>
      {props.children}
    </li>
  );
}
