import { useTranslate } from "@/platform/i18n/locale";
import type { PrereviewRow } from "../api/approvalWrites";
import type { StoredAiReview } from "../model/aiReport";
import { staleReviewVersion } from "../model/panelAction";

export interface ReviewControls {
  agents: ReadonlyArray<{ id: string; name: string }>;
  reviewerId: string | null;
  onReviewer(agentId: string): void;
  /** Outside the desktop application or without the project's folder the controls stay disabled. */
  available: boolean;
  running: boolean;
  failure: string | null;
  onGenerate(): void;
  onCancel(): void;
}

interface AiReviewViewProps {
  review: StoredAiReview | null;
  /** The task's current version, to tell a review made on an older one. */
  currentVersion?: number;
  prereview?: PrereviewRow | null;
  controls?: ReviewControls;
}

/** An AI reviewer's report with where it comes from, and for approvers the controls to generate it. */
export function AiReviewView({ review, currentVersion, prereview, controls }: AiReviewViewProps) {
  const t = useTranslate();
  const stale = review && currentVersion !== undefined ? staleReviewVersion(review.version, currentVersion) : null;
  return (
    <section className="flex flex-col gap-2 rounded-md border p-3 text-sm" data-testid="ai-review">
      <h3 className="font-medium">
        {t("taskApproval.aiTitle")}
        {review ? ` · ${review.agent_name ?? ""} · v${review.version}` : ""}
      </h3>
      <p className="text-xs text-muted-foreground">{t("taskApproval.aiHelp")}</p>
      {prereview && prereview.status !== "completed" ? <PrereviewProgress row={prereview} /> : null}
      {review ? (
        <ReportBody review={review} stale={stale} currentVersion={currentVersion} />
      ) : (
        <p className="text-muted-foreground">{t("taskApproval.aiEmpty")}</p>
      )}
      {controls ? <GenerateControls controls={controls} hasReview={review !== null} /> : null}
    </section>
  );
}

function PrereviewProgress({ row }: { row: PrereviewRow }) {
  const t = useTranslate();
  return (
    <div className="flex flex-col gap-1">
      <p role="status" className={row.status === "failed" ? "text-destructive" : undefined}>
        {row.status === "failed"
          ? `${t("taskApproval.prereview_failed")}: ${row.error ?? ""}`
          : t("taskApproval.prereview_running")}
      </p>
      {row.messages ? (
        <pre className="max-h-80 overflow-y-auto whitespace-pre-wrap rounded bg-muted p-2 text-xs">{row.messages}</pre>
      ) : null}
    </div>
  );
}

function ReportBody({
  review,
  stale,
  currentVersion,
}: {
  review: StoredAiReview;
  stale: number | null;
  currentVersion?: number;
}) {
  const t = useTranslate();
  const { report } = review;
  return (
    <div className="flex flex-col gap-2">
      {stale !== null ? (
        <p role="status" className="text-destructive">
          {t("taskApproval.aiStale", { previous: stale, current: currentVersion ?? "" })}
        </p>
      ) : null}
      <p>{report.summary}</p>
      <p>
        <span className="font-medium">{t(`taskApproval.existing_${report.existing.status}`)}</span>:{" "}
        {report.existing.detail}
      </p>
      <p>
        <span className="font-medium">
          {t("taskApproval.effort", { size: t(`taskApproval.size_${report.effort.size}`).toLowerCase() })}
        </span>{" "}
        {report.effort.detail}
      </p>
      <h4 className="font-medium">{t("taskApproval.aiRisks")}</h4>
      {report.risks.length === 0 ? (
        <p className="text-muted-foreground">{t("taskApproval.noRisks")}</p>
      ) : (
        <ul className="list-disc pl-5">
          {report.risks.map((risk, index) => (
            <li key={index}>
              {t(`taskApproval.severity_${risk.severity}`)}: {risk.detail}
            </li>
          ))}
        </ul>
      )}
      {report.recommendations.length > 0 ? (
        <>
          <h4 className="font-medium">{t("taskApproval.aiAdvice")}</h4>
          <ul className="list-disc pl-5">
            {report.recommendations.map((advice, index) => (
              <li key={index}>{advice}</li>
            ))}
          </ul>
        </>
      ) : null}
      <p className="text-xs text-muted-foreground">
        {t("taskApproval.aiProvenance", {
          agent: review.agent_name ?? "",
          provider: review.provider ?? "",
          model: review.model ?? "",
          version: review.version,
          date: new Date(review.created_at).toLocaleString(),
        })}
      </p>
      {review.repository?.head || review.repository?.branch ? (
        <p className="text-xs text-muted-foreground">
          {t("taskApproval.aiCode", {
            branch: review.repository.branch ?? "",
            head: (review.repository.head ?? "").slice(0, 12),
          })}
        </p>
      ) : null}
      <h4 className="font-medium">{t("taskApproval.aiEvidence")}</h4>
      <ul className="flex flex-col gap-1" aria-label={t("taskApproval.aiEvidence")}>
        {report.evidence.map((item, index) => (
          <li key={index}>
            <code className="font-mono text-xs">{item.path}</code> — {item.detail}
          </li>
        ))}
      </ul>
    </div>
  );
}

function GenerateControls({ controls, hasReview }: { controls: ReviewControls; hasReview: boolean }) {
  const t = useTranslate();
  const disabled = !controls.available;
  return (
    <div className="flex flex-col gap-2 border-t pt-2">
      <label className="flex flex-col gap-1">
        <span>{t("taskApproval.aiReviewer")}</span>
        <select
          className="h-9 rounded-md border bg-card px-2"
          value={controls.reviewerId ?? ""}
          disabled={disabled || controls.running}
          onChange={(event) => controls.onReviewer(event.target.value)}
        >
          {controls.agents.map((agent) => (
            <option key={agent.id} value={agent.id}>
              {agent.name}
            </option>
          ))}
        </select>
      </label>
      {disabled ? <p className="text-xs text-muted-foreground">{t("taskApproval.aiLocalOnly")}</p> : null}
      <div className="flex gap-2">
        {controls.running ? (
          <>
            <span role="status">{t("taskApproval.aiRunning")}</span>
            <button type="button" className="underline" onClick={controls.onCancel}>
              {t("taskApproval.aiCancel")}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="rounded-md border px-3 py-1"
            disabled={disabled || !controls.reviewerId}
            onClick={controls.onGenerate}
          >
            {t(hasReview ? "taskApproval.aiRegenerate" : "taskApproval.aiGenerate")}
          </button>
        )}
      </div>
      {controls.failure ? (
        <p role="alert" className="text-destructive">
          {controls.failure}
        </p>
      ) : null}
    </div>
  );
}
