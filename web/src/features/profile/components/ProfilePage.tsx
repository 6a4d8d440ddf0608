import { Suspense } from "react";
import { Settings } from "lucide-react";
import { Link, Navigate, Outlet, useLocation } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { buttonClassNames } from "@/ui/kit/Button";
import { SectionNav } from "@/ui/layout/SectionNav";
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
        <SectionNav
          label={t("profile.navAria")}
          groups={profileSectionGroups(desktop).map((group) => ({
            label: t(group.labelKey),
            links: group.sections.map(({ path, labelKey, hintKey, icon }) => ({
              to: path,
              label: t(labelKey),
              hint: t(hintKey),
              icon,
            })),
          }))}
        />
        <div className="min-w-0">
          <Suspense fallback={null}>
            <Outlet />
          </Suspense>
        </div>
      </div>
    </div>
  );
}
