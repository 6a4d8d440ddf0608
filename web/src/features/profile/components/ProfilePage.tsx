import { Settings } from "lucide-react";
import { Link, Navigate, NavLink, Outlet, useLocation } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { buttonClassNames } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { profilePathFor, profileSectionGroups } from "../model/profileSections";

/** The profile: a side navigation of sections and the open one. */
export function ProfilePage({ mayOpenAccountSettings }: { mayOpenAccountSettings: boolean }) {
  const t = useTranslate();
  const { pathname } = useLocation();
  const desktop = isDesktopApp();
  const target = profilePathFor(pathname.replace(/\/$/, "") || "/", desktop);
  if (target !== pathname.replace(/\/$/, "")) return <Navigate to={target} replace />;
  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{t("profile.title")}</h1>
          <p className="text-sm text-muted-foreground">{t("profile.subtitle")}</p>
        </div>
        {mayOpenAccountSettings ? (
          <Link to="/account/settings" className={buttonClassNames("outline")}>
            <Settings aria-hidden className="size-4" />
            {t("profile.openAccountSettings")}
          </Link>
        ) : null}
      </header>
      <div className="grid gap-6 md:grid-cols-[16rem_1fr]">
        <nav aria-label={t("profile.navAria")} className="flex flex-col gap-4">
          {profileSectionGroups(desktop).map((group) => (
            <div key={group.labelKey} className="flex flex-col gap-1">
              <p className="px-2 text-xs font-semibold uppercase text-muted-foreground">{t(group.labelKey)}</p>
              {group.sections.map(({ path, labelKey, hintKey, icon: Icon }) => (
                <NavLink
                  key={path}
                  to={path}
                  end
                  className={({ isActive }) =>
                    mergeClassNames(
                      "flex gap-2 rounded-lg px-2 py-1.5 text-sm hover:bg-accent",
                      isActive && "bg-accent",
                    )
                  }
                >
                  <Icon aria-hidden className="mt-0.5 size-4 shrink-0" />
                  <span>
                    <span className="block font-medium">{t(labelKey)}</span>
                    <span className="hidden text-xs text-muted-foreground lg:block">{t(hintKey)}</span>
                  </span>
                </NavLink>
              ))}
            </div>
          ))}
        </nav>
        <div className="min-w-0">
          <Outlet />
        </div>
      </div>
    </div>
  );
}
