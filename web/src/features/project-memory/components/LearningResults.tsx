import { useTranslate } from "@/platform/i18n/locale";
import { cohortCells, metricFigures, type LearningMetrics } from "../model/memory";

const COLUMNS = [
  "colWeek",
  "colAgent",
  "colDifficulty",
  "colRuns",
  "colCompleted",
  "colFailed",
  "colWithLessons",
  "colDuration",
  "colTokens",
] as const;

/** "Risultati degli ultimi 90 giorni": the review figures and the runs by cohort. */
export function LearningResults({ metrics }: { metrics: LearningMetrics | null }) {
  const t = useTranslate();
  const figures = metrics ? metricFigures(metrics) : null;
  return (
    <details className="text-sm" data-testid="learning-results">
      <summary className="cursor-pointer font-medium">{t("projectMemory.resultsTitle")}</summary>
      <p className="mt-2 text-xs text-muted-foreground">{t("projectMemory.resultsHint")}</p>
      {figures ? (
        <dl className="mt-2 grid grid-cols-2 gap-2 sm:grid-cols-4">
          {(
            [
              ["firstPass", figures.firstPass],
              ["moreRevisions", figures.moreRevisions],
              ["reopened", figures.reopened],
              ["issues", figures.issues],
            ] as const
          ).map(([key, value]) => (
            <div key={key} className="rounded-md border p-2">
              <dt className="text-xs text-muted-foreground">{t(`projectMemory.${key}`)}</dt>
              <dd className="text-lg font-semibold">{value}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {metrics && metrics.runs.length > 0 ? (
        <div className="mt-2 overflow-auto">
          <table className="w-full text-left text-xs">
            <caption className="text-left font-medium">{t("projectMemory.cohortsTitle")}</caption>
            <thead>
              <tr>
                {COLUMNS.map((column) => (
                  <th key={column} className="p-1">
                    {t(`projectMemory.${column}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {metrics.runs.map((cohort, index) => {
                const cells = cohortCells(cohort, t);
                return (
                  <tr key={index} className="border-t">
                    <td className="p-1">{cells.week}</td>
                    <td className="p-1">{cells.agent}</td>
                    <td className="p-1">{cells.difficulty}</td>
                    <td className="p-1">{cohort.runs}</td>
                    <td className="p-1">{cohort.completed}</td>
                    <td className="p-1">{cohort.failed}</td>
                    <td className="p-1">{cohort.with_lessons}</td>
                    <td className="p-1">{cells.duration}</td>
                    <td className="p-1">{cells.tokens}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      ) : metrics ? (
        <p className="mt-2 text-xs text-muted-foreground">{t("projectMemory.noRuns")}</p>
      ) : null}
    </details>
  );
}
