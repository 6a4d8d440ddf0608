import { ChevronDown, ChevronRight, X } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { initiallyOpenHeadings, type OutlineHeading } from "../model/analysisOutline";

interface OutlineProps {
  headings: OutlineHeading[];
  openTotal: number;
  /** The block the reader is at: its branch of the tree is shown open. */
  currentBlock: number | null;
  onChoose(blockStart: number): void;
  onClose(): void;
}

function HeadingEntry({
  node,
  open,
  onToggle,
  onChoose,
}: {
  node: OutlineHeading;
  open: Set<number>;
  onToggle(start: number): void;
  onChoose(start: number): void;
}) {
  const t = useTranslate();
  const expanded = open.has(node.blockStart);
  return (
    <li>
      <div className="flex items-center gap-1">
        {node.children.length ? (
          <button
            type="button"
            aria-expanded={expanded}
            aria-label={node.title}
            className="text-muted-foreground"
            onClick={() => onToggle(node.blockStart)}
          >
            {expanded ? <ChevronDown className="size-3" /> : <ChevronRight className="size-3" />}
          </button>
        ) : (
          <span className="inline-block w-3" />
        )}
        <button type="button" className="text-left hover:underline" onClick={() => onChoose(node.blockStart)}>
          {node.number ? `${node.number} ` : ""}
          {node.title}
        </button>
        {node.openCount ? (
          <span className="rounded bg-amber-100 px-1 text-xs text-amber-900">
            {node.openCount === 1
              ? t("projectAnalysis.outlineOneClarification")
              : t("projectAnalysis.outlineClarifications", { count: String(node.openCount) })}
          </span>
        ) : null}
      </div>
      {node.decisions.length || node.traces.length ? (
        <ul className="ml-4 text-xs">
          {node.decisions.map((decision) => (
            <li key={decision.decision_id} className="text-amber-900">
              {decision.blocking ? t("projectAnalysis.outlineBlocking") : ""}
              {decision.title}
            </li>
          ))}
          {node.traces.map((decision) => (
            <li key={decision.decision_id} className="text-muted-foreground">
              {t("projectAnalysis.decision_resolved")} · {decision.title}
            </li>
          ))}
        </ul>
      ) : null}
      {expanded && node.children.length ? (
        <ul className="ml-3">
          {node.children.map((child) => (
            <HeadingEntry key={child.blockStart} node={child} open={open} onToggle={onToggle} onChoose={onChoose} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}

/** The document's headings as a tree with where decisions wait; a heading chosen brings its block into view. */
export function AnalysisOutline(props: OutlineProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(() => initiallyOpenHeadings(props.headings, props.currentBlock));
  const toggle = (start: number) =>
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(start)) next.delete(start);
      else next.add(start);
      return next;
    });
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") props.onClose();
  };
  return (
    <nav
      aria-label={t("projectAnalysis.outlineToggle")}
      className="space-y-2 rounded-md border p-3 text-sm"
      data-testid="analysis-outline"
      onKeyDown={onKeyDown}
    >
      <div className="flex items-center justify-between gap-2">
        <p className="font-medium">{t("projectAnalysis.outlineOpenTotal", { count: String(props.openTotal) })}</p>
        <Button size="icon" variant="ghost" aria-label={t("projectAnalysis.sideClose")} onClick={props.onClose}>
          <X aria-hidden />
        </Button>
      </div>
      <ul className="space-y-1">
        {props.headings.map((node) => (
          <HeadingEntry key={node.blockStart} node={node} open={open} onToggle={toggle} onChoose={props.onChoose} />
        ))}
      </ul>
    </nav>
  );
}
