import { useState } from "react";
import { Check } from "lucide-react";
import { AgentRuntimesPanel } from "@/features/agent-setup";
import { UNKNOWN_PERMISSIONS, type DesktopEnvStatus, type MediaPermissions } from "@/features/environment";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { continueLabelKey, type SetupStepId } from "../model/setupSteps";
import { useDesktopSetup, type DesktopSetup } from "../model/useDesktopSetup";
import { PermissionsSetupStep } from "./PermissionsSetupStep";
import { SetupSummaryStep } from "./SetupSummaryStep";
import { StepHeader } from "./SetupParts";
import { DockerSetupStep, GitSetupStep, NodeSetupStep } from "./ToolSteps";

const STEP_LABELS: Record<SetupStepId, string> = {
  git: "Git",
  docker: "Docker",
  node: "Node.js",
  permissions: "desktop.stepPermissions",
  agents: "desktop.stepAgents",
  summary: "desktop.stepSummary",
};

function SetupStepNav({ setup }: { setup: DesktopSetup }) {
  const t = useTranslate();
  const label = (step: SetupStepId) =>
    STEP_LABELS[step].startsWith("desktop.") ? t(STEP_LABELS[step]) : STEP_LABELS[step];
  return (
    <nav className="flex flex-col gap-2" aria-label={t("desktop.setupTitle")}>
      <ol className="flex flex-wrap gap-3 text-sm">
        {setup.steps.map((step, position) => (
          <li
            key={step}
            aria-current={position === setup.index ? "step" : undefined}
            className={mergeClassNames(
              "flex items-center gap-1",
              position === setup.index ? "font-semibold text-foreground" : "text-muted-foreground",
            )}
          >
            <span className="flex size-5 items-center justify-center rounded-full border text-xs">
              {position < setup.index ? <Check className="size-3" aria-hidden /> : position + 1}
            </span>
            {label(step)}
          </li>
        ))}
      </ol>
      <div className="h-1 rounded bg-muted">
        <div
          className="h-1 rounded bg-primary"
          style={{ width: `${((setup.index + 1) / setup.steps.length) * 100}%` }}
        />
      </div>
    </nav>
  );
}

function AgentsSetupStep() {
  const t = useTranslate();
  return (
    <section className="flex flex-col gap-3" data-testid="setup-step-agents">
      <StepHeader title={t("desktop.agentsTitle")} body={t("desktop.agentsBody")} />
      <AgentRuntimesPanel />
      <p className="text-sm text-muted-foreground">{t("desktop.agentsLater")}</p>
    </section>
  );
}

/** The full-page set-up of git, Docker, Node.js, media permissions and agents, before the workspace. */
export function DesktopSetupWizard({
  onReady,
  initialStatus,
}: {
  onReady: () => void;
  initialStatus?: DesktopEnvStatus | null;
}) {
  const t = useTranslate();
  const setup = useDesktopSetup(initialStatus, onReady);
  const [permissions, setPermissions] = useState<MediaPermissions>(UNKNOWN_PERMISSIONS);
  if (setup.loading) return <PageLoadingFallback label={t("auth.envCheck")} />;

  return (
    <main className="mx-auto flex min-h-dvh max-w-3xl flex-col gap-5 px-6 py-8" data-testid="desktop-setup">
      <header className="flex flex-col gap-1">
        <img src="/favicon.svg" alt="" className="size-8" />
        <p className="text-sm font-medium text-muted-foreground">Plinthwick Office</p>
        <h1 className="text-2xl font-semibold">{t("desktop.setupTitle")}</h1>
        <p className="text-sm text-muted-foreground">{t("desktop.wizardBody")}</p>
      </header>
      <SetupStepNav setup={setup} />
      {setup.step === "git" ? <GitSetupStep setup={setup} /> : null}
      {setup.step === "docker" ? <DockerSetupStep setup={setup} /> : null}
      {setup.step === "node" ? <NodeSetupStep setup={setup} /> : null}
      {setup.step === "permissions" ? (
        <PermissionsSetupStep onBusy={setup.setPermissionsBusy} onPermissions={setPermissions} />
      ) : null}
      {setup.step === "agents" ? <AgentsSetupStep /> : null}
      {setup.step === "summary" ? <SetupSummaryStep status={setup.status} permissions={permissions} /> : null}
      {setup.log.length > 0 ? (
        <pre
          data-testid="setup-log"
          className="max-h-48 overflow-auto rounded-lg bg-muted p-3 font-mono text-xs whitespace-pre-wrap"
        >
          {setup.log.join("\n")}
        </pre>
      ) : null}
      {setup.error ? (
        <p role="alert" className="text-sm text-destructive">
          {setup.error}
        </p>
      ) : null}
      <footer className="flex justify-between">
        <Button variant="outline" disabled={setup.index === 0 || setup.busy !== null} onClick={setup.back}>
          {t("desktop.stepBack")}
        </Button>
        <Button disabled={!setup.canContinue} onClick={setup.advance}>
          {t(continueLabelKey(setup.step, setup.status, setup.last))}
        </Button>
      </footer>
    </main>
  );
}
