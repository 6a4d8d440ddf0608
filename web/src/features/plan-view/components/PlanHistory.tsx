import { useEffect, useState } from "react";
import { diffPlanVersions, loadPlanVersions, type PlanChange, type PlanVersion } from "@/features/project-plan";
import { useLocale, useTranslate } from "@/platform/i18n/locale";

const FIELD_KEYS: Record<string, string> = {
  objective: "projectPlan.field_objective",
  deadline: "projectPlan.field_deadline",
  mode: "projectPlan.field_mode",
  assumptions: "projectPlan.field_assumptions",
  technicalSetup: "projectPlan.field_technicalSetup",
  confirmed: "projectPlan.field_confirmed",
  phase: "projectPlan.field_phase",
  task: "projectPlan.field_task",
  title: "projectPlan.field_title",
  goal: "projectPlan.field_goal",
  description: "projectPlan.field_description",
  inputs: "projectPlan.field_inputs",
  deliverables: "projectPlan.field_deliverables",
  startDate: "projectPlan.field_startDate",
  endDate: "projectPlan.field_endDate",
  acceptanceCriteria: "projectPlan.field_acceptanceCriteria",
  dependsOnKeys: "projectPlan.field_dependsOnKeys",
  existingTaskId: "projectPlan.field_existingTaskId",
  release: "projectPlan.field_release",
  requirement: "projectPlan.field_requirement",
  text: "projectPlan.field_text",
  sectionId: "projectPlan.field_sectionId",
  source: "projectPlan.field_source",
  traceability: "projectPlan.field_traceability",
  phaseOrder: "projectPlan.field_phaseOrder",
  taskOrder: "projectPlan.field_taskOrder",
};

const HIDDEN_FIELDS = new Set(["id", "key", "existingTaskId", "sourceId", "origin", "configurationKey"]);

/** A value as the comparison shows it: lists one item per line, objects without their identifiers. */
function shownValue(value: unknown): string {
  if (value === undefined || value === null || value === "") return "—";
  if (typeof value === "boolean") return value ? "✓" : "—";
  if (Array.isArray(value)) return value.length ? value.map(shownValue).join("\n") : "—";
  if (typeof value === "object") {
    return Object.entries(value as Record<string, unknown>)
      .filter(([field]) => !HIDDEN_FIELDS.has(field))
      .map(([field, item]) => `${field}: ${shownValue(item)}`)
      .join("\n");
  }
  return String(value);
}

export function PlanChangeList({ changes }: { changes: PlanChange[] }) {
  const t = useTranslate();
  if (!changes.length) return <p className="text-sm text-muted-foreground">{t("projectPlan.noChanges")}</p>;
  return (
    <ul className="space-y-2">
      {changes.map((change) => {
        const field = FIELD_KEYS[change.field] ? t(FIELD_KEYS[change.field]) : change.field;
        return (
          <li key={change.id} className="rounded border p-2 text-sm" data-testid={`plan-change-${change.id}`}>
            <p className="font-medium">
              {[...change.context.filter(Boolean), field].join(" · ")}{" "}
              <span className="text-xs text-muted-foreground">{t(`projectPlan.change_${change.kind}`)}</span>
            </p>
            <div className="grid grid-cols-2 gap-2 whitespace-pre-line text-xs">
              <span className="line-through decoration-muted-foreground">{shownValue(change.before)}</span>
              <span>{shownValue(change.after)}</span>
            </div>
          </li>
        );
      })}
    </ul>
  );
}

function VersionEntry({
  version,
  previous,
  current,
}: {
  version: PlanVersion;
  previous?: PlanVersion;
  current: boolean;
}) {
  const t = useTranslate();
  const { locale } = useLocale();
  const [open, setOpen] = useState(false);
  const created = new Date(version.created_at).toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" });
  return (
    <details
      className="rounded-md border p-3"
      data-testid={`plan-version-${version.version}`}
      onToggle={(event) => setOpen((event.target as HTMLDetailsElement).open)}
    >
      <summary className="cursor-pointer text-sm">
        <span className="font-medium">
          {previous ? `v${previous.version} → v${version.version}` : `v${version.version}`}
        </span>{" "}
        · {t(current ? "projectPlan.currentVersionLabel" : "projectPlan.previousVersionLabel")} · {created}
        {version.revision_note ? ` · ${version.revision_note}` : ""}
      </summary>
      {open ? (
        <div className="pt-2">
          {previous ? (
            <PlanChangeList changes={diffPlanVersions(previous.document, version.document)} />
          ) : (
            <p className="text-sm text-muted-foreground">{t("projectPlan.initialVersion")}</p>
          )}
        </div>
      ) : null}
    </details>
  );
}

/** Every version of the plan, newest first, each compared with the one before it when opened. */
export function PlanHistory({ projectId, currentVersion }: { projectId: string; currentVersion: number }) {
  const t = useTranslate();
  const [versions, setVersions] = useState<PlanVersion[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadPlanVersions(projectId)
      .then((loaded) => live && (setVersions(loaded), setError(null)))
      .catch((failure: unknown) => live && setError(failure instanceof Error ? failure.message : String(failure)));
    return () => {
      live = false;
    };
  }, [projectId, currentVersion]);
  return (
    <section className="space-y-2" data-testid="plan-history">
      <h3 className="text-base font-semibold">{t("projectPlan.history")}</h3>
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
      {(versions ?? []).map((version, index) => (
        <VersionEntry
          key={version.id}
          version={version}
          previous={versions![index + 1]}
          current={version.version === currentVersion}
        />
      ))}
    </section>
  );
}
