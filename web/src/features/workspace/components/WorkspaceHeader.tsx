import { LogOut } from "lucide-react";
import { NavLink, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { Logo } from "@/ui/Logo";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { workspaceNavItems, type WorkPath } from "../model/layoutPaths";

/** The bar above the workspace: navigation, the account in use and the signed-in user. */
export function WorkspaceHeader({ wide, workPath }: { wide: boolean; workPath: WorkPath | null }) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { currentAccount, profile, user, logout } = useAuth();
  const desktop = isDesktopApp();
  const signOut = async () => {
    await logout();
    navigate("/login", { replace: true });
  };
  return (
    <header className="workspace-header" data-app-header="" data-desktop-app={desktop ? "" : undefined}>
      <NavLink to="/dashboard" aria-label={t("nav.home")}>
        <Logo className="size-8" />
      </NavLink>
      {wide ? (
        <nav aria-label={t("nav.main")} className="flex items-center gap-1">
          {workspaceNavItems(desktop, workPath).map(({ to, label, icon: Icon }) => (
            <NavLink
              key={label}
              to={to}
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
      <div className="ml-auto flex items-center gap-3 text-sm">
        <span className="font-medium" data-testid="current-account">
          {currentAccount?.name}
        </span>
        <span className="hidden text-muted-foreground md:inline" data-testid="signed-in-user">
          {profile?.full_name || user?.email}
        </span>
        <Button variant="ghost" size="sm" onClick={() => void signOut()}>
          <LogOut aria-hidden />
          {t("common.logout")}
        </Button>
      </div>
    </header>
  );
}
