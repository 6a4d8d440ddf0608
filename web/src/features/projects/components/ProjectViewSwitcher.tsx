import { Link } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { PROJECT_VIEWS, projectPagePath, queryForView, VIEW_LABEL_KEYS, type ProjectView } from "../model/projectViews";

/**
 * The project page's views: links to their paths, or, with `onSelect` (a
 * page whose address is not its own), buttons that choose the view in place.
 */
export function ProjectViewSwitcher({
  projectId,
  view,
  search,
  onSelect,
}: {
  projectId: string;
  view: ProjectView;
  search: string;
  onSelect?: (view: ProjectView) => void;
}) {
  const t = useTranslate();
  const look = (target: ProjectView) =>
    mergeClassNames(
      "rounded-md px-2.5 py-1 text-sm",
      target === view ? "bg-secondary font-medium" : "text-muted-foreground hover:bg-accent",
    );
  return (
    <nav className="flex flex-wrap gap-1" aria-label={t("projectPage.views")} data-testid="project-view-switcher">
      {PROJECT_VIEWS.map((target) =>
        onSelect ? (
          <button
            key={target}
            type="button"
            aria-pressed={target === view}
            className={look(target)}
            onClick={() => onSelect(target)}
          >
            {t(VIEW_LABEL_KEYS[target])}
          </button>
        ) : (
          <Link
            key={target}
            to={projectPagePath(projectId, target) + queryForView(search, view, target)}
            aria-current={target === view ? "page" : undefined}
            className={look(target)}
          >
            {t(VIEW_LABEL_KEYS[target])}
          </Link>
        ),
      )}
    </nav>
  );
}
