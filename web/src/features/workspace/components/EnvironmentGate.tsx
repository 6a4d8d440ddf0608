import { useEffect, useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import { isDesktopApp } from "@/platform/shell/desktop";
import { loadDesktopEnvStatus, needsSetupWizard, type DesktopEnvStatus } from "@/features/environment";
import { DesktopSetupWizard } from "@/features/setup-wizard";

type GateState = "skip" | "boot" | "setup" | "ready";

/** Inside the desktop application, nothing shows before the local environment is ready. */
export function EnvironmentGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const [state, setState] = useState<GateState>(() => (isDesktopApp() ? "boot" : "skip"));
  const [status, setStatus] = useState<DesktopEnvStatus | null>(null);

  useEffect(() => {
    if (!isDesktopApp()) return;
    let mounted = true;
    loadDesktopEnvStatus().then(
      (loaded) => {
        if (!mounted) return;
        setStatus(loaded);
        setState(needsSetupWizard(loaded) ? "setup" : "ready");
      },
      () => mounted && setState("setup"),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (state === "boot") return <PageLoadingFallback label={t("auth.envCheck")} />;
  if (state === "setup") return <DesktopSetupWizard initialStatus={status} onReady={() => setState("ready")} />;
  return <>{children}</>;
}
