import type { ReactNode } from "react";
import type { PhaseReport, RepairTask } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";

interface StoredRelease {
  version?: unknown;
  title?: unknown;
  acceptanceCriteria?: unknown;
}

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];

/** The release the phase delivers, or the final delivery for the last phase. */
export function PhaseRelease({
  release,
  last,
  run,
}: {
  release: StoredRelease | null | undefined;
  last: boolean;
  /** The run of the final delivery, once the last phase has a verified commit. */
  run?: ReactNode;
}) {
  const t = useTranslate();
  const version = typeof release?.version === "string" ? release.version : "";
  if (!version && !last) return null;
  const title = typeof release?.title === "string" ? release.title : "";
  const criteria = texts(release?.acceptanceCriteria);
  return (
    <div className="rounded-md bg-muted/40 p-2 text-xs" data-testid="plan-phase-release">
      <p className="font-medium">{version ? t("planView.release", { version, title }) : t("planView.finalDelivery")}</p>
      {version && last ? <p>{t("planView.finalDelivery")}</p> : null}
      {last && run ? <div className="py-1">{run}</div> : null}
      {criteria.length ? (
        <ul className="list-disc pl-5">
          {criteria.map((criterion, index) => (
            <li key={`${index}-${criterion}`}>{criterion}</li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

/** The phase verification's evidence: the plan version and commit it verified, and each check's verdict. */
export function PhaseEvidence({ report }: { report: PhaseReport }) {
  const t = useTranslate();
  return (
    <section className="space-y-1 text-xs" data-testid="plan-phase-evidence">
      <h5 className="text-sm font-medium">{t("planView.evidence")}</h5>
      {report.summary ? <p>{report.summary}</p> : null}
      {report.planVersion !== null ? (
        <p>{t("planView.verifiedPlan", { version: String(report.planVersion) })}</p>
      ) : null}
      {report.verifiedHead ? (
        <p>
          {t("planView.verifiedCommit")} <code>{report.verifiedHead.slice(0, 12)}</code>
        </p>
      ) : null}
      <ul className="space-y-1">
        {report.checks.map((check, index) => (
          <li key={`${index}-${check.criterion}`} data-testid="plan-phase-check">
            <span className="font-medium">{t(`planView.check_${check.status}`)}</span> · {check.criterion} ·{" "}
            {t(`planView.checkCoverage_${check.coverage}`)}
            {check.overridden ? <span className="block italic">{t("planView.humanOverride")}</span> : null}
            {check.evidence ? <span className="block text-muted-foreground">{check.evidence}</span> : null}
            {check.limitations.length ? (
              <ul className="list-disc pl-5 text-muted-foreground">
                {check.limitations.map((limitation, at) => (
                  <li key={`${at}-${limitation}`}>{limitation}</li>
                ))}
              </ul>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The correction tasks made for the phase's failed checks, by round, then batch. */
export function PhaseRepairs({
  repairs,
  taskLink,
}: {
  repairs: RepairTask[];
  taskLink: (taskId: string, title: string) => ReactNode;
}) {
  const t = useTranslate();
  if (!repairs.length) return null;
  return (
    <section className="space-y-1 text-xs" data-testid="plan-phase-repairs">
      <h5 className="text-sm font-medium">{t("planView.repairsTitle")}</h5>
      <ul className="space-y-1">
        {repairs.map(({ link, round, batch, evidence }) => {
          const label = t("planView.repairLabel", { round: String(round), batch: String(batch) });
          return (
            <li key={link.task_key} data-testid={`plan-repair-${link.task_key}`}>
              {link.task_id ? taskLink(link.task_id, label) : <span className="font-medium">{label}</span>}
              {link.assignment_error ? (
                <span role="alert" className="ml-2 text-destructive">
                  {link.assignment_error}
                </span>
              ) : null}
              <ul className="list-disc pl-5 text-muted-foreground">
                {evidence.map((item, at) => (
                  <li key={`${at}-${item.criterion}`}>
                    {item.criterion}
                    {item.command ? (
                      <>
                        {" · "}
                        <code>{item.command}</code>
                      </>
                    ) : null}
                  </li>
                ))}
              </ul>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
