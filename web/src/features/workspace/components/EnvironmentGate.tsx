import { useEffect, useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { loadDesktopEnvStatus, needsDesktopSetup, type DesktopEnvStatus } from "../model/desktopEnv";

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
        setState(needsDesktopSetup(loaded) ? "setup" : "ready");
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

/**
 * The guided set-up of git, Node.js and Docker is not available in this
 * build yet: this screen shows what the check found and lets the user go on.
 */
function DesktopSetupWizard({
  initialStatus,
  onReady,
}: {
  initialStatus: DesktopEnvStatus | null;
  onReady: () => void;
}) {
  const t = useTranslate();
  const reason = initialStatus?.node.error ?? initialStatus?.git.error ?? null;
  return (
    <main className="mx-auto flex min-h-dvh max-w-xl flex-col justify-center gap-4 px-6" data-testid="desktop-setup">
      <h1 className="text-2xl font-semibold">{t("desktop.setupTitle")}</h1>
      <p className="text-sm text-muted-foreground">{t("desktop.setupNotAvailableYet")}</p>
      {reason ? (
        <p role="status" className="rounded-lg bg-muted px-3 py-2 text-sm">
          {reason}
        </p>
      ) : null}
      <Button className="self-start" onClick={onReady}>
        {t("common.continue")}
      </Button>
    </main>
  );
}
