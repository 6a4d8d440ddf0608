import { useTranslate } from "@/platform/i18n/locale";
import { Alert } from "@/ui/kit";
import type { GitBranchRow } from "../api";
import { branchDetailSentence, pendingDetailSentence, remoteSyncLabel, type PendingRow } from "../model/workspaceRows";

export type DetailRow = { kind: "branch"; row: GitBranchRow; running: boolean } | { kind: "pending"; row: PendingRow };

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex gap-2">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="font-mono">{value}</dd>
    </div>
  );
}

/** What the panel tells of the chosen row: where its work stands, then its technical facts. */
export function BranchDetail({ detail, title, parent }: { detail: DetailRow; title: string; parent: string | null }) {
  const t = useTranslate();
  const { row } = detail;
  const behind = detail.kind === "branch" ? detail.row.behindRemote : 0;
  const sentence =
    detail.kind === "pending"
      ? pendingDetailSentence(detail.row)
      : branchDetailSentence(detail.row, detail.running, parent);
  return (
    <section aria-label={title} className="mb-4 rounded-lg bg-muted p-3 text-sm" data-detail={row.name}>
      <h3 className="font-semibold">{title}</h3>
      <p className="mt-1">{sentence}</p>
      {behind > 0 ? (
        <Alert className="mt-2">
          {t(behind === 1 ? "workspace.behindOne" : "workspace.behindMany", { count: behind })}
        </Alert>
      ) : null}
      <details className="mt-2">
        <summary>{t("workspace.technicalDetails")}</summary>
        <dl className="mt-1 flex flex-col gap-1 text-xs">
          <Fact label={t("workspace.detailBranch")} value={row.name} />
          {parent ? <Fact label={t("workspace.detailParent")} value={parent} /> : null}
          {detail.kind === "branch" ? (
            <>
              <Fact label={t("workspace.detailCommits")} value={String(detail.row.ahead)} />
              <Fact
                label={t("workspace.detailOnline")}
                value={detail.row.local ? remoteSyncLabel(detail.row) : t("workspace.originOnly")}
              />
              {detail.row.sha ? (
                <Fact label={t("workspace.detailLastCommit")} value={`${detail.row.shortSha} ${detail.row.subject}`} />
              ) : null}
            </>
          ) : null}
        </dl>
      </details>
    </section>
  );
}
