import { ArrowDown, ArrowUp } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";

export interface DiffStatProps {
  files: number;
  additions: number;
  deletions: number;
  showFileCount?: boolean;
}

const LINE_COUNTS = {
  additions: { Icon: ArrowUp, className: "text-emerald-600", label: "diffStat.additions" },
  deletions: { Icon: ArrowDown, className: "text-red-600", label: "diffStat.deletions" },
};

function LineCount({ kind, count }: { kind: keyof typeof LINE_COUNTS; count: number }) {
  const t = useTranslate();
  const { Icon, className, label } = LINE_COUNTS[kind];
  return (
    <span className={`inline-flex items-center ${className}`} aria-label={t(label, { count })}>
      <Icon className="size-3" aria-hidden />
      {count}
    </span>
  );
}

/** A change's size: its files, then its added and removed lines when there are any. */
export function DiffStat({ files, additions, deletions, showFileCount = true }: DiffStatProps) {
  const t = useTranslate();
  return (
    <span className="inline-flex items-center gap-1.5 text-xs tabular-nums text-muted-foreground">
      {showFileCount ? <span>{t("diffStat.files", { count: files })}</span> : null}
      {additions !== 0 || deletions !== 0 ? (
        <>
          <LineCount kind="additions" count={additions} />
          <LineCount kind="deletions" count={deletions} />
        </>
      ) : null}
    </span>
  );
}
