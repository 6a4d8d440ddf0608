import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { AgentRuntimesPanel } from "./AgentRuntimesPanel";
import { LocalEnvironmentSection } from "./LocalEnvironmentSection";
import { RunnerSharingSection } from "./RunnerSharingSection";

/** The agents settings page: the managed CLI panel, then the advanced runtime and sharing settings. */
export function AgentSettingsPage() {
  const t = useTranslate();
  const [panelKey, setPanelKey] = useState(0);
  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-4 p-6" data-testid="agent-settings">
      <h1 className="text-2xl font-semibold">{t("desktop.agentsTitle")}</h1>
      <p className="text-sm text-muted-foreground">{t("desktop.agentsBody")}</p>
      <AgentRuntimesPanel key={panelKey} manage />
      <h2 className="mt-4 text-lg font-semibold">{t("desktop.advancedTitle")}</h2>
      <LocalEnvironmentSection onRuntimeChange={() => setPanelKey((key) => key + 1)} />
      <RunnerSharingSection />
    </div>
  );
}
