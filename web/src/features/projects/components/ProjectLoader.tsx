import { useTranslate } from "@/platform/i18n/locale";

/** The screen shown while a project's page or overview is being read. */
export function ProjectLoader({ projectName }: { projectName?: string }) {
  const t = useTranslate();
  return (
    <div className="flex flex-col gap-2 p-6" data-testid="project-loader">
      <p className="text-xs uppercase tracking-wide text-muted-foreground">{t("projectOverview.eyebrow")}</p>
      <p className="font-semibold">{projectName || t("projectPage.preparing")}</p>
      <p className="text-sm text-muted-foreground">{t("projectPage.loadingHint")}</p>
      <div role="progressbar" aria-label={t("projectPage.loadingProject")} className="h-1 animate-pulse bg-muted" />
    </div>
  );
}
