import { useEffect, useState } from "react";
import { Loader2 } from "lucide-react";
import { agentErrorMessage, loadAgentCatalog, type AgentCatalog } from "@/features/agents";
import type { DesktopEnvStatus, MediaPermissions } from "@/features/environment";
import { useTranslate } from "@/platform/i18n/locale";
import { setupReadiness } from "../model/setupReadiness";
import { StatusBadge, StepHeader } from "./SetupParts";

function CapabilityCard({
  id,
  bodyKey,
  available,
  checking = false,
}: {
  id: string;
  bodyKey: string;
  available: boolean;
  checking?: boolean;
}) {
  const t = useTranslate();
  const badge = checking ? "checkingLabel" : available ? "available" : "configure";
  return (
    <div className="flex flex-col gap-1 rounded-lg border p-3" data-testid={`capability-${id}`}>
      <div className="flex items-center gap-2">
        <span className="font-medium">{t(`desktop.summary.${id}`)}</span>
        <StatusBadge tone={available ? "success" : checking ? "muted" : "warning"}>
          {checking ? <Loader2 className="mr-1 inline size-3 animate-spin" aria-hidden /> : null}
          {t(`desktop.summary.${badge}`)}
        </StatusBadge>
      </div>
      <p className="text-sm text-muted-foreground">{t(`desktop.summary.${bodyKey}`)}</p>
    </div>
  );
}

export function SetupSummaryStep({ status, permissions }: { status: DesktopEnvStatus; permissions: MediaPermissions }) {
  const t = useTranslate();
  const [catalog, setCatalog] = useState<AgentCatalog | null>(null);
  const [catalogError, setCatalogError] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    loadAgentCatalog().then(
      (loaded) => mounted && setCatalog(loaded),
      (failure) => mounted && setCatalogError(agentErrorMessage(failure)),
    );
    return () => {
      mounted = false;
    };
  }, []);

  const ready = setupReadiness(status, permissions, catalog, catalogError);
  const callsBody = ready.calls ? (ready.video ? "callsVideo" : "callsVoice") : "callsNeedMic";
  return (
    <section className="flex flex-col gap-3" data-testid="setup-step-summary">
      <StepHeader title={t("desktop.summary.title")} body={t("desktop.summary.body")} />
      <div className="grid gap-2 sm:grid-cols-2">
        <CapabilityCard id="tasks" bodyKey="tasksBody" available />
        <CapabilityCard id="office" bodyKey="officeBody" available />
        <CapabilityCard id="calls" bodyKey={callsBody} available={ready.calls} />
        <CapabilityCard
          id="sharing"
          bodyKey={ready.sharing ? "sharingReady" : "sharingNeedsPermission"}
          available={ready.sharing}
        />
        <CapabilityCard
          id="local"
          bodyKey={ready.localReason}
          available={ready.local}
          checking={ready.localReason === "checking"}
        />
        <CapabilityCard id="team" bodyKey={ready.teamReason} available={ready.team} />
      </div>
      {ready.error ? <p className="text-sm text-destructive">{ready.error}</p> : null}
      <p className="text-xs text-muted-foreground">{t("desktop.summary.later")}</p>
    </section>
  );
}
