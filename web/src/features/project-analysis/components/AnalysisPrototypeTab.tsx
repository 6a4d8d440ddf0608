import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { toast } from "@/features/toasts";
import { downloadPrototype, loadProjectPrototype, PrototypeFrame, type ProjectPrototype } from "@/features/prototypes";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { loadCurrentPlanVersion, openPrototypeTable } from "../api/analysisPrototype";
import { prototypeAge } from "../model/analysisPrototype";

interface Shown {
  prototype: ProjectPrototype | null;
  html: string | null;
  planVersion: number | null;
  error: string | null;
}

/** Loads the project's confirmed prototype, its page and the current plan version, again when the key changes. */
function useConfirmedPrototype(projectId: string, reloadKey: string) {
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => {
    let live = true;
    const load = async (): Promise<Shown> => {
      const [prototype, planVersion] = await Promise.all([
        loadProjectPrototype(projectId),
        loadCurrentPlanVersion(projectId),
      ]);
      const html = prototype ? await downloadPrototype(prototype.storage_path) : null;
      return { prototype, html, planVersion, error: null };
    };
    load().then(
      (next) => live && setShown(next),
      (failure: unknown) =>
        live &&
        setShown({
          prototype: null,
          html: null,
          planVersion: null,
          error: failure instanceof Error ? failure.message : String(failure),
        }),
    );
    return () => {
      live = false;
    };
  }, [projectId, reloadKey]);
  return shown;
}

/** The project's confirmed prototype beside the analysis, and the way to the creative table to make or rework it. */
export function AnalysisPrototypeTab({
  projectId,
  projectTitle,
  analysis,
}: {
  projectId: string;
  projectTitle: string;
  analysis: { id: string; revision: number };
}) {
  const { t, locale } = useLocale();
  const navigate = useNavigate();
  const location = useLocation();
  const [opening, setOpening] = useState(false);
  const shown = useConfirmedPrototype(projectId, `${analysis.id}:${analysis.revision}`);
  if (!shown) return <p className="text-sm text-muted-foreground">{t("projectAnalysis.prototypeLoading")}</p>;
  const { prototype } = shown;

  const openTable = async () => {
    setOpening(true);
    try {
      const sessionId = await openPrototypeTable({
        projectId,
        title: projectTitle,
        analysisId: analysis.id,
        analysisRevision: analysis.revision,
      });
      const back = `${location.pathname}?view=prototype`;
      const query = new URLSearchParams({ creativeSession: sessionId, creativePrototype: "1", creativeReturn: back });
      navigate(`/dashboard?${query}`);
    } catch {
      toast.error(t("projectAnalysis.prototypeFailed"));
    } finally {
      setOpening(false);
    }
  };

  const age = prototype ? prototypeAge(prototype, analysis, shown.planVersion) : "current";
  return (
    <section className="space-y-3" data-testid="analysis-prototype">
      {shown.error ? (
        <p role="alert" className="text-sm text-destructive">
          {shown.error}
        </p>
      ) : null}
      {prototype ? (
        <>
          <p className="text-sm" data-testid="analysis-prototype-confirmed">
            {t("projectAnalysis.prototypeConfirmed", {
              title: prototype.title,
              version: String(prototype.version),
              confirmer: prototype.confirmed_by_name ?? t("projectAnalysis.prototypeConfirmerUnknown"),
              date: new Date(prototype.confirmed_at).toLocaleString(locale, {
                dateStyle: "medium",
                timeStyle: "short",
              }),
            })}
          </p>
          {age === "current" ? null : (
            <p role="status" className="text-sm text-amber-700" data-testid="analysis-prototype-outdated">
              {t(
                age === "analysisNewer"
                  ? "projectAnalysis.prototypeAnalysisNewer"
                  : "projectAnalysis.prototypePlanNewer",
                {
                  revision: String(prototype.analysis_revision ?? "—"),
                  version: String(prototype.plan_version ?? "—"),
                },
              )}
            </p>
          )}
          {shown.html ? (
            <PrototypeFrame html={shown.html} title={prototype.title} className="h-[32rem] w-full rounded-md border" />
          ) : null}
        </>
      ) : shown.error ? null : (
        <p className="text-sm text-muted-foreground">{t("projectAnalysis.prototypeNone")}</p>
      )}
      <Button disabled={opening} onClick={() => void openTable()}>
        {t(prototype ? "projectAnalysis.prototypeRework" : "projectAnalysis.prototypeOpenTable")}
      </Button>
    </section>
  );
}
