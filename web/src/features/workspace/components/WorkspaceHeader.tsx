import { Sparkles } from "lucide-react";
import { Link, NavLink, useLocation } from "react-router";
import { useAuth } from "@/features/auth";
import { useTobbinContextMenu } from "@/features/desktop-menus";
import { UpdateButton } from "@/features/desktop-update";
import { MergeActivityButton } from "@/features/git";
import { GlobalSearch } from "@/features/global-search";
import { NewProjectEntry } from "@/features/new-project";
import { usePersonaUnreadCount } from "@/features/persona";
import { useMemberPermissions } from "@/features/team-admin";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Logo } from "@/ui/Logo";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { unreadBadge } from "../model/headerItems";
import { projectOfPath, workspaceNavItems, type WorkPath } from "../model/layoutPaths";
import { recentProjects } from "../settings";
import { AccountSwitcher } from "./AccountSwitcher";
import { BackgroundCreativeTables } from "./BackgroundCreativeTables";
import { RunningProjects } from "./RunningProjects";
import { UserMenu } from "./UserMenu";

/** The bar above the workspace: navigation, the search in the centre, the user's live status on the right. */
export function WorkspaceHeader({ wide, workPath }: { wide: boolean; workPath: WorkPath | null }) {
  const t = useTranslate();
  const desktop = isDesktopApp();
  return (
    <header className="workspace-header" data-app-header="" data-desktop-app={desktop ? "" : undefined}>
      {desktop ? null : (
        <NavLink to="/dashboard" aria-label={t("nav.home")}>
          <Logo className="size-8" />
        </NavLink>
      )}
      {wide ? (
        <nav aria-label={t("nav.main")} className="flex items-center gap-1">
          {workspaceNavItems(desktop, workPath).map(({ to, label, icon: Icon }) => (
            <NavLink
              key={label}
              to={to}
              aria-label={t(label)}
              className={({ isActive }) =>
                mergeClassNames(
                  "flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm font-medium hover:bg-accent",
                  isActive ? "bg-accent text-foreground" : "text-muted-foreground",
                )
              }
            >
              <Icon className="size-4" aria-hidden />
              <span className="hidden xl:inline">{t(label)}</span>
            </NavLink>
          ))}
        </nav>
      ) : null}
      <HeaderSearch />
      <div className="ml-auto flex items-center gap-2 text-sm">
        <UpdateButton iconOnly={!wide} />
        <PersonaActivityButton />
        <RunningProjects />
        <BackgroundCreativeTables />
        <HeaderMergeActivity />
        <AccountSwitcher />
        <UserMenu />
      </div>
    </header>
  );
}

/** The header's centre: the search and, for members who may create projects, the new-project button. */
function HeaderSearch() {
  const { pathname } = useLocation();
  const { user } = useAuth();
  const { canWriteProjects } = useMemberPermissions();
  const [recent] = usePersistedSetting(recentProjects, user?.id ?? null);
  return (
    <div className="workspace-header-centre flex items-center gap-1">
      <div className="min-w-0 flex-1 max-[28rem]:hidden">
        <GlobalSearch activeProjectId={projectOfPath(pathname)?.id ?? null} recentProjectIds={recent} />
      </div>
      <NewProjectEntry canCreate={canWriteProjects} />
    </div>
  );
}

function HeaderMergeActivity() {
  const { currentAccount } = useAuth();
  return <MergeActivityButton accountId={currentAccount?.id ?? null} />;
}

/** The way to the persona's updates, with how many are still unread. */
function PersonaActivityButton() {
  const unread = usePersonaUnreadCount();
  const t = useTranslate();
  const badge = unreadBadge(unread);
  const countText = t("tobbin.unreadCount", { count: unread });
  const contextMenu = useTobbinContextMenu("open", unread);
  return (
    <Link
      {...contextMenu}
      to="/tobbin-activity"
      title={t("tobbin.activityHint")}
      aria-label={`${t("nav.tobbinActivity")}, ${countText}`}
      className="relative inline-flex size-9 items-center justify-center rounded-lg hover:bg-accent"
    >
      <Sparkles aria-hidden className="size-4" />
      {badge ? (
        <span className="absolute -right-0.5 -top-0.5 rounded-full bg-destructive px-1 text-[10px] font-semibold text-destructive-foreground">
          {badge}
        </span>
      ) : null}
      <span className="sr-only" aria-live="polite">
        {countText}
      </span>
    </Link>
  );
}
