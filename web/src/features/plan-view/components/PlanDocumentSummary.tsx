import type { EditablePlan } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";

/** The plan's frame before its phases: deadline, objective, the project's technical choices and the assumptions. */
export function PlanDocumentSummary({ document }: { document: EditablePlan }) {
  const t = useTranslate();
  const choices = document.technicalSetup?.decisions ?? [];
  return (
    <section className="space-y-2 text-sm" data-testid="plan-document-summary">
      {document.deadline ? (
        <p>
          <span className="font-medium">{t("projectPlan.field_deadline")}:</span> {document.deadline}
        </p>
      ) : null}
      <p>{document.objective}</p>
      {choices.length ? (
        <div data-testid="plan-technical-setup">
          <h3 className="font-medium">{t("projectPlan.field_technicalSetup")}</h3>
          <ul className="list-disc pl-5">
            {choices.map((choice) => (
              <li key={choice.field}>
                {choice.field}: {choice.value}
                {choice.evidence ? (
                  <span className="block text-xs text-muted-foreground">
                    {t("projectSetup.source")} “{choice.evidence}”
                  </span>
                ) : null}
                {choice.overrideReason ? (
                  <span className="block text-xs text-muted-foreground">
                    {t("projectSetup.overrideReason")}: {choice.overrideReason}
                  </span>
                ) : null}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      {document.assumptions.length ? (
        <div>
          <h3 className="font-medium">{t("projectPlan.field_assumptions")}</h3>
          <ul className="list-disc pl-5">
            {document.assumptions.map((assumption) => (
              <li key={assumption}>{assumption}</li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}

interface AnalysisSource {
  id: string;
  filename: string;
  text: string;
}

const isSource = (value: unknown): value is AnalysisSource =>
  typeof value === "object" &&
  value !== null &&
  ["id", "filename", "text"].every((field) => typeof (value as Record<string, unknown>)[field] === "string");

/** The analysis sources the plan was made from (as embedded in the plan), each with its text. */
export function OriginalAnalysis({ sources }: { sources: unknown }) {
  const t = useTranslate();
  const readable = Array.isArray(sources) ? sources.filter(isSource) : [];
  return (
    <>
      {readable.map((source) => (
        <details key={source.id} className="rounded-md border p-3 text-sm" data-testid={`plan-source-${source.id}`}>
          <summary className="cursor-pointer font-medium">
            {t("planView.originalAnalysis", { filename: source.filename })}
          </summary>
          <pre className="whitespace-pre-wrap pt-2 font-sans text-xs">{source.text}</pre>
        </details>
      ))}
    </>
  );
}
