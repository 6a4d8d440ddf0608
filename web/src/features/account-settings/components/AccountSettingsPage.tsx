import { Suspense } from "react";
import { Navigate, Outlet, useLocation } from "react-router";
import { useAuth } from "@/features/auth";
import { useMemberPermissions } from "@/features/team-admin";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { SectionNav } from "@/ui/layout/SectionNav";
import { accountSectionGroups, accountSectionPath, accountSettingsPathFor } from "../model/accountSections";

/** What every project of the account shares: a side navigation of sections and the open one. */
export function AccountSettingsPage() {
  const t = useTranslate();
  const { pathname } = useLocation();
  const { currentAccount } = useAuth();
  const { canManageAccount, settled } = useMemberPermissions();
  const desktop = isDesktopApp();
  // A right given beyond the role arrives with the member row: wait for it before sending anyone away.
  if (!canManageAccount) return settled ? <Navigate to="/dashboard" replace /> : null;
  const target = accountSettingsPathFor(pathname, desktop);
  if (target !== pathname) return <Navigate to={target} replace />;
  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{t("account.title")}</h1>
          <p className="text-sm text-muted-foreground">{t("account.settingsIntro")}</p>
        </div>
        {currentAccount ? (
          <div className="rounded-lg border px-3 py-2 text-sm">
            <span className="block text-xs text-muted-foreground">{t("account.currentWorkspace")}</span>
            <span className="font-medium">{currentAccount.name}</span>
          </div>
        ) : null}
      </header>
      <div className="grid gap-6 md:grid-cols-[16rem_1fr]">
        <SectionNav
          label={t("account.navAria")}
          groups={accountSectionGroups(desktop).map((group) => ({
            label: t(group.labelKey),
            links: group.sections.map(({ id, icon }) => ({
              to: accountSectionPath(id),
              label: t(`account.${id}`),
              hint: t(`account.${id}Hint`),
              icon,
            })),
          }))}
          footer={<p className="px-2 text-xs text-muted-foreground">{t("account.sharedSettings")}</p>}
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
