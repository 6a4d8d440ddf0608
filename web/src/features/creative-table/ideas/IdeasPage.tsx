import { Link } from "react-router";
import { ImageIcon, Lightbulb, Plus } from "lucide-react";
import { AgentAvatarImage } from "@/features/avatars";
import { useLocale } from "@/platform/i18n/locale";
import { Button, buttonClassNames } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ideaTableSummary, type IdeaTable } from "../model/ideaTables";
import { useIdeaTables } from "../model/useIdeaTables";
import { useSignedImageUrls } from "../model/useSignedImageUrls";

export const CREATIVE_TABLE_EMPTY_IMAGE = "/images/creative-table-empty.svg";

/** The paper tiles of a table's cover: its latest materials, or the seed text. */
export function IdeaTableCover({ table, urls }: { table: IdeaTable; urls: ReadonlyMap<string, string> }) {
  const { t } = useLocale();
  if (!table.previews.length)
    return (
      <div className="flex h-32 items-center justify-center rounded-lg bg-amber-50 text-sm text-muted-foreground dark:bg-amber-950/30">
        {t("creativeTable.text.everyIdeaStartsHere")}
      </div>
    );
  return (
    <div className="grid h-32 grid-cols-4 gap-2 rounded-lg bg-amber-50 p-2 dark:bg-amber-950/30">
      {table.previews.map((preview) => {
        const url = urls.get(preview.id);
        return (
          <div
            key={preview.id}
            className="flex flex-col items-center justify-center overflow-hidden rounded bg-background p-1 shadow-sm"
          >
            {url ? (
              <img src={url} alt={preview.title} className="h-full w-full object-cover" />
            ) : (
              <>
                {preview.image_storage_path ? (
                  <ImageIcon aria-hidden className="size-4" />
                ) : (
                  <Lightbulb aria-hidden className="size-4" />
                )}
                <span className="line-clamp-2 text-center text-[10px]">{preview.title}</span>
              </>
            )}
          </div>
        );
      })}
    </div>
  );
}

export function IdeaTableCard({
  table,
  featured,
  urls,
}: {
  table: IdeaTable;
  featured: boolean;
  urls: ReadonlyMap<string, string>;
}) {
  const { t, locale } = useLocale();
  const day = new Date(table.created_at).toLocaleDateString(locale, { day: "numeric", month: "short" });
  return (
    <Link
      to={`/dashboard?creativeSession=${encodeURIComponent(table.id)}`}
      aria-label={t("ideas.reopenLabel", { title: table.title })}
      data-testid="idea-table-card"
      className={mergeClassNames(
        "flex flex-col gap-2 rounded-xl border bg-card p-3 transition hover:shadow-md",
        featured && "sm:col-span-2",
      )}
    >
      <IdeaTableCover table={table} urls={urls} />
      <div className="flex items-center justify-between text-xs text-muted-foreground">
        <span>{table.project_name}</span>
        <span>{table.status === "active" ? t("ideas.active") : t("ideas.ended")}</span>
      </div>
      <h3 className="font-semibold">{table.title}</h3>
      <p className="line-clamp-2 text-sm text-muted-foreground">{ideaTableSummary(table) ?? t("ideas.imagesOnly")}</p>
      <div className="flex items-center gap-3 text-xs text-muted-foreground">
        <span>{t("ideas.ideaCount", { count: table.idea_count })}</span>
        <span>{t("ideas.imageCount", { count: table.image_count })}</span>
        <span className="ml-auto flex -space-x-2">
          {table.agents.slice(0, 4).map((agent) => (
            <AgentAvatarImage
              key={agent.id}
              avatar={agent.avatar}
              name={agent.name}
              className="size-6 ring-2 ring-card"
            />
          ))}
        </span>
      </div>
      <div className="flex items-center justify-between text-xs">
        <span>{day}</span>
        <span className="font-medium">{t("ideas.reopen")}</span>
      </div>
    </Link>
  );
}

/** The gallery of the creative tables of the projects the user reaches. */
export function IdeasPage() {
  const { t } = useLocale();
  const { scope, tables, loading, more, error, refresh, loadMore } = useIdeaTables();
  const previews = tables.flatMap((table) => table.previews);
  const images = useSignedImageUrls(previews, scope);
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4 p-2" data-testid="ideas-page">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <p className="text-xs uppercase tracking-wide text-muted-foreground">{t("ideas.eyebrow")}</p>
          <h1 className="text-2xl font-semibold tracking-tight">{t("ideas.title")}</h1>
          <p className="text-sm text-muted-foreground">{t("ideas.intro")}</p>
        </div>
        <Link to="/dashboard?creativeNew=1" className={buttonClassNames()}>
          <Plus aria-hidden className="size-4" />
          {t("ideas.newSession")}
        </Link>
      </header>
      {tables.length ? <p className="text-sm font-medium">{t("ideas.caption")}</p> : null}
      {error ? (
        <div role="alert" className="flex items-center gap-3 text-sm text-destructive">
          {error}
          <Button variant="outline" size="sm" onClick={() => void refresh()}>
            {t("ideas.retry")}
          </Button>
        </div>
      ) : null}
      {!loading && !error && !tables.length ? (
        <div className="flex flex-col items-center gap-3 py-8 text-center">
          <img
            src={CREATIVE_TABLE_EMPTY_IMAGE}
            width={480}
            height={320}
            alt={t("ideas.emptyImageAlt")}
            className="max-w-full"
          />
          <h2 className="text-lg font-semibold">{t("ideas.emptyTitle")}</h2>
          <p className="max-w-md text-sm text-muted-foreground">{t("ideas.emptyText")}</p>
          <Link to="/dashboard" className={buttonClassNames("outline")}>
            {t("ideas.goToOffice")}
          </Link>
        </div>
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {tables.map((table, index) => (
          <IdeaTableCard key={table.id} table={table} featured={index === 0} urls={images.urls} />
        ))}
      </div>
      {loading ? <p className="text-sm text-muted-foreground">{t("ideas.loading")}</p> : null}
      {more && !loading ? (
        <Button variant="outline" className="self-center" onClick={() => void loadMore()}>
          {t("ideas.more")}
        </Button>
      ) : null}
      {images.error ? <p className="text-sm text-destructive">{images.error}</p> : null}
      <footer className="text-xs text-muted-foreground">{t("ideas.footer")}</footer>
    </section>
  );
}
