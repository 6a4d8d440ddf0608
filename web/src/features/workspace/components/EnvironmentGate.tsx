import { Suspense, useEffect, useState, type ReactNode } from "react";
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useTranslate } from "@/platform/i18n/locale";
import { getCurrentLocale } from "@/platform/i18n/translator";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import { isDesktopApp } from "@/platform/shell/desktop";
import { loadDesktopEnvStatus, needsSetupWizard, type DesktopEnvStatus } from "@/features/environment";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";

// Shown only on a computer not set up yet: its code and texts load once the check asks for it.
const DesktopSetupWizard = preloadableLazy(async () => {
  const [wizard] = await Promise.all([import("@/features/setup-wizard"), loadPageTexts(getCurrentLocale())]);
  return wizard.DesktopSetupWizard;
});

type GateState = "skip" | "boot" | "setup" | "ready";

/** Inside the desktop application, nothing shows before the local environment is ready. */
export function EnvironmentGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const [state, setState] = useState<GateState>(() => (isDesktopApp() ? "boot" : "skip"));
  const [status, setStatus] = useState<DesktopEnvStatus | null>(null);

  useEffect(() => {
    if (!isDesktopApp()) return;
    let mounted = true;
    const showSetup = () => void DesktopSetupWizard.preload().then(() => mounted && setState("setup"));
    loadDesktopEnvStatus().then(
      (loaded) => {
        if (!mounted) return;
        setStatus(loaded);
        if (needsSetupWizard(loaded)) showSetup();
        else setState("ready");
      },
      () => mounted && showSetup(),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (state === "boot") return <PageLoadingFallback label={t("auth.envCheck")} />;
  if (state === "setup")
    return (
      <Suspense fallback={<PageLoadingFallback label={t("auth.envCheck")} />}>
        <DesktopSetupWizard initialStatus={status} onReady={() => setState("ready")} />
      </Suspense>
    );
  return <>{children}</>;
}
