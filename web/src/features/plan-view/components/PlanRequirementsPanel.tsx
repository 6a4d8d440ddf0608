import { useMemo, useState } from "react";
import { Link } from "react-router";
import { planAnalysisRevision, planRequirements, requirementsPage, searchRequirements } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Input } from "@/ui/kit";

const COVERAGE_STYLE = {
  complete: "border-emerald-600 text-emerald-700",
  partial: "border-amber-500 text-amber-700",
  absent: "border-destructive text-destructive",
} as const;

/** The analysis requirements the plan answers to, with their coverage; they are read here and edited in the analysis. */
export function PlanRequirementsPanel({ projectId, stored }: { projectId: string; stored: unknown }) {
  const t = useTranslate();
  const requirements = useMemo(() => planRequirements(stored), [stored]);
  const revision = planAnalysisRevision(stored);
  const [query, setQuery] = useState("");
  const [page, setPage] = useState(1);
  const found = useMemo(() => searchRequirements(requirements, query), [requirements, query]);
  const shown = requirementsPage(found, page);
  const analysisPath = `/projects/${projectId}/analysis`;
  return (
    <details className="rounded-md border p-4" data-testid="plan-requirements">
      <summary className="cursor-pointer text-base font-semibold">
        {t("planView.requirementsTitle", { count: String(requirements.length) })}
      </summary>
      <div className="mt-3 space-y-3">
        <p className="text-sm text-muted-foreground">
          {revision === null ? "" : `${t("planView.requirementsRevision", { revision: String(revision) })} `}
          {t("planView.requirementsEditHint")}{" "}
          <Link className="text-primary underline-offset-4 hover:underline" to={analysisPath}>
            {t("planView.openAnalysisDecisions")}
          </Link>
        </p>
        <Input
          type="search"
          aria-label={t("planView.searchRequirements")}
          placeholder={t("planView.searchRequirements")}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setPage(1);
          }}
        />
        <ul className="space-y-2">
          {shown.items.map((requirement) => (
            <li key={requirement.id} className="space-y-1 text-sm" data-testid={`plan-requirement-${requirement.id}`}>
              <div className="flex flex-wrap items-baseline gap-2">
                <span className="font-mono text-xs">{requirement.id}</span>
                <span className="font-medium">{requirement.text}</span>
                <span className={`rounded-full border px-2 text-xs ${COVERAGE_STYLE[requirement.coverage]}`}>
                  {t(`planView.coverage_${requirement.coverage}`)}
                </span>
              </div>
              {requirement.criteria.length ? (
                <ul className="list-disc pl-5 text-xs text-muted-foreground">
                  {requirement.criteria.map((criterion) => (
                    <li key={criterion.id}>{criterion.text}</li>
                  ))}
                </ul>
              ) : null}
              <Link
                className="text-xs text-primary underline-offset-4 hover:underline"
                to={`${analysisPath}?requirement=${encodeURIComponent(requirement.id)}`}
              >
                {t("planView.openRequirement")}
              </Link>
            </li>
          ))}
        </ul>
        {shown.pages > 1 ? (
          <nav className="flex items-center gap-2 text-sm">
            <Button size="sm" variant="outline" disabled={shown.page <= 1} onClick={() => setPage(shown.page - 1)}>
              {t("planView.previousPage")}
            </Button>
            <span>{t("planView.pageOf", { page: String(shown.page), pages: String(shown.pages) })}</span>
            <Button
              size="sm"
              variant="outline"
              disabled={shown.page >= shown.pages}
              onClick={() => setPage(shown.page + 1)}
            >
              {t("planView.nextPage")}
            </Button>
          </nav>
        ) : null}
      </div>
    </details>
  );
}
