import { useState } from "react";
import { documentBody, loadDocumentRevisions } from "@/features/project-documents";
import { useTranslate } from "@/platform/i18n/locale";
import { MarkdownText } from "@/ui/markdown/MarkdownText";

type Loaded = { state: "idle" | "loading" } | { state: "shown"; body: string } | { state: "failed"; text: string };

/** The published plan file as its readers see it, fetched the first time it is opened. */
export function PublishedPlanMarkdown({ projectId, revision }: { projectId: string; revision: number }) {
  const t = useTranslate();
  const [loaded, setLoaded] = useState<Loaded>({ state: "idle" });
  const load = () => {
    setLoaded({ state: "loading" });
    loadDocumentRevisions(projectId, "plan")
      .then((published) => {
        if (!published || published.revision !== revision) throw new Error(t("planView.publishedPlanMissing"));
        setLoaded({ state: "shown", body: documentBody(published.markdown) });
      })
      .catch((failure: unknown) =>
        setLoaded({
          state: "failed",
          text: failure instanceof Error && failure.message ? failure.message : t("planView.publishedPlanMissing"),
        }),
      );
  };
  return (
    <details
      className="rounded-md border p-4"
      data-testid="plan-published-markdown"
      onToggle={(event) => {
        if (event.currentTarget.open && (loaded.state === "idle" || loaded.state === "failed")) load();
      }}
    >
      <summary className="cursor-pointer text-base font-semibold">
        {t("planView.publishedPlan", { revision: String(revision) })}
      </summary>
      <div className="mt-3">
        {loaded.state === "loading" ? (
          <p className="text-sm text-muted-foreground">{t("planView.publishedLoading")}</p>
        ) : loaded.state === "failed" ? (
          <p role="alert" className="text-sm text-destructive">
            {loaded.text}
          </p>
        ) : loaded.state === "shown" ? (
          <MarkdownText text={loaded.body} />
        ) : null}
      </div>
    </details>
  );
}
