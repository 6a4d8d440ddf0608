import { Loader2, RefreshCw, X } from "lucide-react";
import type { AgentCatalog, AgentProvider } from "@/features/agents";
import { EmbeddedTerminal } from "@/features/terminal";
import { useTranslate } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { providerCardState } from "../model/cliExit";
import { useAgentRuntimeSetup, type AgentRuntimeSetup } from "../model/useAgentRuntimeSetup";

function AgentSetupGuide({ manage }: { manage: boolean }) {
  const t = useTranslate();
  const boxes = [
    ["desktop.guideInstall", "desktop.guideInstallBody"],
    ["desktop.guideLogin", "desktop.guideLoginBody"],
    ...(manage ? [["desktop.guideModel", "desktop.guideModelBody"]] : []),
  ];
  return (
    <ol className="grid gap-2 sm:grid-cols-3">
      {boxes.map(([title, body], position) => (
        <li key={title} className="rounded-lg border p-3">
          <p className="text-sm font-medium">
            {position + 1}. {t(title)}
          </p>
          <p className="text-xs text-muted-foreground">{t(body)}</p>
        </li>
      ))}
    </ol>
  );
}

const BADGES = {
  ready: "desktop.agentReady",
  login: "desktop.agentNeedsLogin",
  install: "desktop.agentMissing",
} as const;

function loginHintKey(id: string): string {
  if (id === "gemini") return "desktop.geminiLoginHint";
  if (id === "copilot") return "desktop.copilotLoginHint";
  return "desktop.agentLoginHint";
}

function AgentProviderCard({
  provider,
  setup,
  manage,
  isDefault,
}: {
  provider: AgentProvider;
  setup: AgentRuntimeSetup;
  manage: boolean;
  isDefault: boolean;
}) {
  const t = useTranslate();
  const state = providerCardState(provider);
  const cli = provider.auth.cli;
  const running = setup.active?.id === provider.id ? setup.active : null;
  const locked = setup.active !== null || setup.cancelling;
  const busy = setup.busyId === provider.id;
  const action = state === "install" ? "install" : "login";
  const failedHere = setup.failed?.id === provider.id && setup.failed.action === action;
  return (
    <div className="relative flex flex-col gap-2 rounded-lg border p-3" data-testid={`agent-provider-${provider.id}`}>
      {running ? (
        <div className="absolute inset-0 z-10 flex flex-col items-center justify-center gap-2 rounded-lg bg-background/90">
          <Loader2 className="size-5 animate-spin" aria-hidden />
          <p className="text-sm">{t("desktop.agentWatching")}</p>
          <div className="flex gap-2">
            <Button variant="outline" disabled={setup.cancelling} onClick={() => void setup.cancel()}>
              {t("common.cancel")}
            </Button>
            {running.action === "login" ? (
              <Button variant="outline" onClick={() => setup.setLogOpen(true)}>
                {t("desktop.agentLoginDetails")}
              </Button>
            ) : null}
          </div>
        </div>
      ) : null}
      <div className="flex items-center gap-2">
        <span className="font-medium">{provider.name}</span>
        {manage && isDefault ? (
          <span className="text-xs text-muted-foreground">{t("desktop.agentDefault")}</span>
        ) : null}
        <span
          className={mergeClassNames(
            "ml-auto rounded-full px-2 py-0.5 text-xs",
            state === "ready" ? "bg-emerald-100 text-emerald-800" : "bg-amber-100 text-amber-800",
          )}
        >
          {t(BADGES[state])}
        </span>
      </div>
      {cli?.installed ? (
        <p className="text-xs text-muted-foreground" title={cli.path ?? undefined}>
          {provider.authLabel ?? cli.version}
        </p>
      ) : null}
      {state === "ready" ? (
        <>
          <p className="text-sm text-muted-foreground">
            {t(cli?.supportsMcp === false ? "workspace.cliNoMcp" : "desktop.agentReadyHint")}
          </p>
          {manage ? (
            <div className="flex flex-wrap items-center gap-2">
              <select
                aria-label={t("desktop.agentPickModel", { name: provider.name })}
                className="rounded border px-2 py-1 text-sm"
                value={isDefault ? (setup.catalog?.defaultModel ?? "") : ""}
                disabled={busy || locked}
                onChange={(event) => void setup.chooseDefault(provider.id, event.target.value)}
              >
                <option value="">{t("desktop.agentUseAsDefault")}</option>
                {provider.models.map((model) => (
                  <option key={model.id} value={model.id}>
                    {model.name}
                  </option>
                ))}
              </select>
              {cli?.canLogout ? (
                <Button variant="outline" disabled={busy || locked} onClick={() => void setup.logout(provider.id)}>
                  {busy ? <Loader2 className="size-4 animate-spin" aria-hidden /> : null}
                  {t("common.logout")}
                </Button>
              ) : null}
            </div>
          ) : null}
        </>
      ) : cli ? (
        <>
          <p className="text-sm font-medium">
            {t(state === "install" ? "desktop.agentStepInstall" : "desktop.agentStepLogin")}
          </p>
          {state === "login" ? <p className="text-xs text-muted-foreground">{t(loginHintKey(provider.id))}</p> : null}
          <div className="flex flex-wrap gap-2">
            <Button disabled={locked} onClick={() => setup.run(provider.id, action)}>
              {t(state === "install" ? "desktop.agentInstall" : "desktop.agentLogin")}
            </Button>
            {failedHere ? (
              <Button variant="outline" disabled={locked} onClick={() => setup.setLogOpen(true)}>
                {t("desktop.agentErrorLog")}
              </Button>
            ) : null}
            {cli.installUrl ? (
              <Button variant="outline" disabled={locked} onClick={() => void openExternalUrl(cli.installUrl)}>
                {t("desktop.agentDocs")}
              </Button>
            ) : null}
          </div>
        </>
      ) : null}
    </div>
  );
}

function DefaultModelLine({ catalog }: { catalog: AgentCatalog }) {
  const t = useTranslate();
  const provider = catalog.providers.find((candidate) => candidate.id === catalog.defaultProvider);
  if (!provider?.authenticated) return <p className="text-sm">{t("desktop.noDefaultModel")}</p>;
  const model = provider.models.find((candidate) => candidate.id === catalog.defaultModel);
  return (
    <p className="text-sm">
      {t("workspace.defaultModelLabel")} {provider.name} · {model?.name ?? catalog.defaultModel}
    </p>
  );
}

/** The agent CLIs of this computer: install and sign-in through the embedded terminal, default model and logout. */
export function AgentRuntimesPanel({
  className,
  manage = false,
  onCatalog,
}: {
  className?: string;
  manage?: boolean;
  onCatalog?: (catalog: AgentCatalog) => void;
}) {
  const t = useTranslate();
  const setup = useAgentRuntimeSetup(onCatalog);
  const { catalog } = setup;
  const ready = catalog?.providers.filter((provider) => provider.authenticated).length ?? 0;
  return (
    <div className={mergeClassNames("flex flex-col gap-3", className)} data-testid="agent-runtimes-panel">
      <AgentSetupGuide manage={manage} />
      {manage && catalog?.available ? <DefaultModelLine catalog={catalog} /> : null}
      <div className="flex items-center gap-2">
        {catalog?.available ? (
          <p className="text-sm">{t("desktop.agentsReadyCount", { ready, total: catalog.providers.length })}</p>
        ) : null}
        <Button variant="outline" size="sm" className="ml-auto" onClick={() => void setup.recheck()}>
          <RefreshCw className={mergeClassNames("size-4", setup.loading && "animate-spin")} aria-hidden />
          {t("desktop.recheck")}
        </Button>
      </div>
      {catalog && !catalog.available ? (
        <p className="text-sm text-destructive">{t("desktop.agentsUnavailable", { reason: catalog.reason ?? "" })}</p>
      ) : null}
      {!catalog && setup.loading ? <p className="text-sm text-muted-foreground">{t("desktop.agentsLoading")}</p> : null}
      {catalog?.available
        ? catalog.providers.map((provider) => (
            <AgentProviderCard
              key={provider.id}
              provider={provider}
              setup={setup}
              manage={manage}
              isDefault={catalog.defaultProvider === provider.id}
            />
          ))
        : null}
      <div
        className={
          setup.logOpen
            ? "flex flex-col gap-2 rounded-lg border p-2"
            : "pointer-events-none fixed top-0 -left-[10000px] w-[800px] opacity-0"
        }
        aria-hidden={setup.logOpen ? undefined : true}
      >
        {setup.logOpen ? (
          <div className="flex items-center justify-between">
            <span className="text-sm font-medium">{t("terminal.title")}</span>
            <Button variant="ghost" size="sm" aria-label={t("common.close")} onClick={() => setup.setLogOpen(false)}>
              <X className="size-4" aria-hidden />
            </Button>
          </div>
        ) : null}
        <EmbeddedTerminal
          ref={setup.terminal}
          className="h-[460px] min-h-[320px]"
          readOnly={setup.active?.action !== "login"}
          onData={setup.onData}
        />
        {setup.logOpen && setup.active?.action !== "login" ? (
          <p className="text-xs text-muted-foreground">{t("terminal.readOnlyHint")}</p>
        ) : null}
      </div>
    </div>
  );
}
