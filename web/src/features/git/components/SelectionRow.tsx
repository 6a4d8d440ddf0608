import type { KeyboardEvent } from "react";
import type { GitBranchRow } from "../api";
import type { GitTask } from "../model/gitTask";
import { branchDetailLines, branchStateBadge, type BranchState } from "../model/selectionRows";

const DOT_COLOURS: Record<BranchState, string> = {
  running: "bg-blue-500 animate-pulse",
  current: "bg-violet-500",
  open: "bg-amber-500",
  merged: "bg-emerald-500",
  aligned: "bg-muted-foreground",
};

/** One branch of the start-branch picker: its state badge and detail lines; clicking it picks it. */
export function SelectionRow(props: {
  row: GitBranchRow;
  title: string;
  linked: readonly GitTask[];
  tasks: readonly GitTask[];
  runningIds: ReadonlySet<string>;
  selected: boolean;
  onSelect: (branch: string) => void;
}) {
  const { row, selected, onSelect } = props;
  const badge = branchStateBadge(row, props.linked, props.runningIds);
  const lines = branchDetailLines(row, props.linked, props.tasks);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onSelect(row.name);
  };
  return (
    <li
      role="option"
      aria-selected={selected}
      tabIndex={0}
      data-branch={row.name}
      className={`cursor-pointer rounded-lg border p-3 ${selected ? "border-primary bg-muted" : "border-border"}`}
      onClick={() => onSelect(row.name)}
      onKeyDown={onKeyDown}
    >
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="font-medium">{props.title}</span>
        <span className="flex items-center gap-1 text-xs" title={badge.detail} data-state={badge.state}>
          <span aria-hidden className={`inline-block h-2 w-2 rounded-full ${DOT_COLOURS[badge.state]}`} />
          {badge.label}
        </span>
      </div>
      {lines.branch ? <code className="text-xs text-muted-foreground">{lines.branch}</code> : null}
      <p className="text-xs text-muted-foreground">{lines.summary}</p>
    </li>
  );
}
