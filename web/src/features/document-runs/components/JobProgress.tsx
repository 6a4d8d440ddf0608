import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import type { BackgroundJob } from "../model/backgroundJobs";

function elapsed(since: number, now: number): string {
  const seconds = Math.max(0, Math.floor((now - since) / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

const clock = (at: number) =>
  new Date(at).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" });

function Summary({ text }: { text: string }) {
  return <MarkdownText className="prose prose-sm max-w-none" text={text} />;
}

/** What an agent job is doing or did: its time, its activities, its evaluation and its error. */
export function JobProgress({ job, progressLabel }: { job: BackgroundJob; progressLabel?: string }) {
  const t = useTranslate();
  const running = job.status === "running";
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  const summaries = job.activities.filter((item) => item.summary);
  const latest = summaries[summaries.length - 1];
  const lastLabel = [...job.activities].reverse().find((item) => !item.summary)?.label;
  return (
    <section
      className="space-y-2 rounded-md border p-3 text-sm"
      aria-label={t("documentRuns.heading")}
      data-testid="job-progress"
    >
      <h4 className="font-semibold">{progressLabel ?? t("documentRuns.heading")}</h4>
      {running ? (
        <>
          <p>
            <span data-testid="job-elapsed">{elapsed(job.startedAt, now)}</span> · {t("documentRuns.backgroundHint")}
          </p>
          <progress className="w-full" aria-label={t("documentRuns.heading")} />
          {lastLabel ? <p data-testid="job-last">{lastLabel}</p> : null}
        </>
      ) : (
        <p data-testid="job-outcome">
          {t(job.status === "completed" ? "documentRuns.jobCompleted" : "documentRuns.backgroundFailed")}
        </p>
      )}
      {latest?.summary ? (
        <div>
          <p className="font-medium">{t("documentRuns.evaluationSummary")}</p>
          <Summary text={latest.summary} />
        </div>
      ) : null}
      {summaries.length > 1 ? (
        <details>
          <summary>{t("documentRuns.previousEvaluations")}</summary>
          {summaries.slice(0, -1).map((item) => (
            <Summary key={item.id} text={item.summary ?? ""} />
          ))}
        </details>
      ) : null}
      <ol className="space-y-1 text-muted-foreground">
        {job.activities
          .filter((item) => !item.summary)
          .map((item) => (
            <li key={item.id}>
              <time>{clock(item.at)}</time> {item.label}
            </li>
          ))}
      </ol>
      {job.error ? (
        <p role="alert" className="text-destructive">
          {job.error}
        </p>
      ) : null}
    </section>
  );
}
