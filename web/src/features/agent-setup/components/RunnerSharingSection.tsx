import { useEffect, useState } from "react";
import {
  agentErrorMessage,
  cancelProviderLogin,
  loadRemoteCredentialsStatus,
  loginAgentProvider,
  removeClaudeRemoteToken,
  removeCopilotRemoteToken,
  removeCursorRemoteLogin,
  setClaudeRemoteToken,
  setCopilotRemoteToken,
} from "@/features/agents";
import { useAuth } from "@/features/auth";
import { loadIsolationStatus } from "@/features/git";
import { isRunnerSharedWith, RUNNER_SHARING_EVENT, setRunnerSharing } from "@/features/runner-service";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Switch } from "@/ui/kit/fields";
import { ProviderLoginDialog, type LoginEvent } from "./ProviderLoginDialog";
import { RemoteTokenField } from "./RemoteTokenField";

type Configured = { claudeCode: boolean; copilot: boolean; cursor: boolean };
type LoginState = { open: boolean; busy: boolean; events: LoginEvent[]; error: string | null };

// The tokens members' runs use for the providers that sign in with one.
const TOKEN_FIELDS = [
  {
    id: "claude-remote-token",
    texts: "claudeToken",
    flag: "claudeCode",
    save: setClaudeRemoteToken,
    remove: removeClaudeRemoteToken,
  },
  {
    id: "copilot-remote-token",
    texts: "copilotToken",
    flag: "copilot",
    save: setCopilotRemoteToken,
    remove: removeCopilotRemoteToken,
  },
] as const;

const CLOSED_LOGIN: LoginState = { open: false, busy: false, events: [], error: null };

function useShared(accountId: string | null, userId: string | null): boolean {
  const [shared, setShared] = useState(() => isRunnerSharedWith(accountId, userId));
  useEffect(() => {
    const reread = () => setShared(isRunnerSharedWith(accountId, userId));
    reread();
    window.addEventListener(RUNNER_SHARING_EVENT, reread);
    window.addEventListener("storage", reread);
    return () => {
      window.removeEventListener(RUNNER_SHARING_EVENT, reread);
      window.removeEventListener("storage", reread);
    };
  }, [accountId, userId]);
  return shared;
}

/** While shared: whether members' runs are isolated, and which of the user's accounts they may use. */
function useSharedState(shared: boolean) {
  const [dockerReady, setDockerReady] = useState<boolean | null>(null);
  const [configured, setConfigured] = useState<Configured>({ claudeCode: false, copilot: false, cursor: false });
  useEffect(() => {
    if (!shared) return;
    let alive = true;
    setDockerReady(null);
    loadIsolationStatus().then(
      (status) => alive && setDockerReady(status.remote?.kind === "container"),
      () => alive && setDockerReady(false),
    );
    loadRemoteCredentialsStatus().then(
      (status) =>
        alive &&
        setConfigured({
          claudeCode: status.claudeCode === true,
          copilot: status.copilot === true,
          cursor: status.cursor === true,
        }),
      // The flags stay as they were.
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [shared]);
  return { dockerReady, configured, setConfigured };
}

function CursorRemoteLogin({
  configured,
  onConfigured,
}: {
  configured: boolean;
  onConfigured: (value: boolean) => void;
}) {
  const t = useTranslate();
  const [login, setLogin] = useState<LoginState>(CLOSED_LOGIN);
  const start = async () => {
    setLogin({ open: true, busy: true, events: [], error: null });
    try {
      await loginAgentProvider(
        "cursor",
        (event) => setLogin((state) => ({ ...state, events: [...state.events, event] })),
        { remote: true },
      );
      onConfigured(true);
      setLogin(CLOSED_LOGIN);
      toast.success(translate("agentModels.cursorRemoteDone"));
    } catch (failure) {
      setLogin((state) => ({
        ...state,
        busy: false,
        error: agentErrorMessage(failure, translate("workspace.loginFailed")),
      }));
    }
  };
  const close = () => {
    if (login.busy) void cancelProviderLogin().catch(() => undefined);
    setLogin(CLOSED_LOGIN);
  };
  const remove = async () => {
    try {
      await removeCursorRemoteLogin();
      onConfigured(false);
    } catch (failure) {
      toast.error(agentErrorMessage(failure, translate("agentModels.cursorRemoteRemoveFailed")));
    }
  };
  return (
    <div className="flex flex-col gap-1" data-testid="cursor-remote">
      <p className="text-sm font-medium">{t("agentModels.cursorRemoteTitle")}</p>
      <p className="text-sm text-muted-foreground">{t("agentModels.cursorRemoteBody")}</p>
      <div className="flex items-center gap-2">
        {configured ? (
          <>
            <span className="text-sm">{t("agentModels.cursorRemoteConfigured")}</span>
            <Button type="button" variant="outline" size="sm" onClick={() => void remove()}>
              {t("agentModels.cursorRemoteRemove")}
            </Button>
          </>
        ) : null}
        <Button type="button" variant="outline" size="sm" onClick={() => void start()}>
          {t(configured ? "agentModels.cursorRemoteRelogin" : "agentModels.cursorRemoteLogin")}
        </Button>
      </div>
      <ProviderLoginDialog providerName="Cursor" {...login} onClose={close} />
    </div>
  );
}

/** Sharing this computer with the current account, so that teammates' runs can use it. */
export function RunnerSharingSection() {
  const { user, profile, currentAccount } = useAuth();
  const userId = user?.id ?? null;
  const accountId = profile?.current_account_id ?? null;
  if (!isDesktopApp() || !accountId || !userId) return null;
  return <RunnerSharingSettings accountId={accountId} userId={userId} accountName={currentAccount?.name ?? null} />;
}

export function RunnerSharingSettings({
  accountId,
  userId,
  accountName,
}: {
  accountId: string;
  userId: string;
  accountName: string | null;
}) {
  const t = useTranslate();
  const shared = useShared(accountId, userId);
  const { dockerReady, configured, setConfigured } = useSharedState(shared);
  const flag = (key: keyof Configured) => (value: boolean) => setConfigured((state) => ({ ...state, [key]: value }));
  return (
    <section className="flex flex-col gap-3" data-testid="runner-sharing">
      <label className="flex items-center gap-2 text-sm font-medium">
        <Switch
          checked={shared}
          onChange={(event) => setRunnerSharing(accountId, userId, event.target.checked)}
          aria-label={t("agentModels.shareTitle")}
        />
        {t("agentModels.shareTitle")}
      </label>
      <p className="text-sm text-muted-foreground">
        {t("agentModels.shareBody", { account: accountName || t("notifications.currentAccount") })}
      </p>
      <p className="text-xs text-muted-foreground">{t("agentModels.shareCosts")}</p>
      {shared ? (
        <div className="flex flex-col gap-4" data-testid="runner-sharing-details">
          {dockerReady === null ? null : (
            <p className={dockerReady ? "text-sm text-emerald-700" : "text-sm text-destructive"}>
              {t(dockerReady ? "agentModels.dockerReady" : "agentModels.dockerNotReady")}
            </p>
          )}
          {TOKEN_FIELDS.map((field) => (
            <RemoteTokenField
              key={field.id}
              id={field.id}
              title={t(`agentModels.${field.texts}Title`)}
              body={t(`agentModels.${field.texts}Body`, { command: "claude setup-token" })}
              risk={t(`agentModels.${field.texts}Risk`)}
              placeholder={t(`agentModels.${field.texts}Placeholder`)}
              configuredText={t(`agentModels.${field.texts}Configured`)}
              configured={configured[field.flag]}
              onConfiguredChange={flag(field.flag)}
              save={field.save}
              remove={field.remove}
            />
          ))}
          <CursorRemoteLogin configured={configured.cursor} onConfigured={flag("cursor")} />
          <p className="text-xs text-amber-600">{t("agentModels.cliCredentialsRisk")}</p>
        </div>
      ) : null}
    </section>
  );
}
