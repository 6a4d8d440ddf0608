import { PlugZap, Trash2 } from "lucide-react";
import { useState } from "react";
import { toast } from "@/features/toasts";
import {
  McpConnectButton,
  McpServerForm,
  mcpAuthKind,
  mcpErrorMessage,
  shellCommandLine,
  useMcpSettings,
  type McpCredential,
  type McpServer,
} from "@/features/mcp";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Input, Switch } from "@/ui/kit/fields";
import { SectionHeader } from "./SectionHeader";

type Settings = ReturnType<typeof useMcpSettings>;

const messageOr = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

/** The account's MCP servers (no project), their sign-ins and the credentials kept on this computer. */
export function McpSection() {
  const t = useTranslate();
  const settings = useMcpSettings(null);
  const servers = settings.bundle.servers.filter((server) => server.project_id === null);
  return (
    <section className="flex flex-col gap-4">
      <SectionHeader title={t("mcp.title")} body={t("mcp.accountBody")} />
      <McpServerForm projectId={null} onInstall={settings.install} />
      {servers.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("mcp.emptyAccount")}</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {servers.map((server) => (
            <ServerCard key={server.id} server={server} settings={settings} />
          ))}
        </ul>
      )}
    </section>
  );
}

function ServerCard({ server, settings }: { server: McpServer; settings: Settings }) {
  const t = useTranslate();
  const attempt = (work: () => Promise<unknown>, fallback: string) => () =>
    void work().catch((failure: unknown) => toast.error(messageOr(failure, t(fallback))));
  const where = server.transport === "stdio" ? shellCommandLine(server.command ?? "", server.args) : (server.url ?? "");
  return (
    <li className="flex flex-col gap-2 rounded-lg border p-3">
      <div className="flex items-center gap-2">
        <PlugZap aria-hidden className="size-4 shrink-0" />
        <span className="min-w-0 flex-1">
          <span className="block text-sm font-medium">{server.name}</span>
          <span className="block truncate font-mono text-xs text-muted-foreground">{where}</span>
        </span>
        <McpConnectButton
          server={server}
          accountId={settings.accountId}
          connected={settings.oauthServerIds.includes(server.id)}
          onDone={() => void settings.reload()}
        />
        <label className="flex items-center gap-1 text-xs">
          <Switch
            checked={server.enabled}
            onChange={attempt(() => settings.toggleServer(server.id, !server.enabled), "mcp.updateFailed")}
          />
          {t(server.enabled ? "mcp.active" : "mcp.inactive")}
        </label>
        <Button
          size="icon"
          variant="ghost"
          aria-label={t("tasks.removeNamed", { name: server.name })}
          onClick={attempt(() => settings.removeServer(server.id), "account.deleteFailed")}
        >
          <Trash2 aria-hidden />
        </Button>
      </div>
      {mcpAuthKind(server) === null ? <ServerCredentials server={server} settings={settings} /> : null}
    </li>
  );
}

function ServerCredentials({ server, settings }: { server: McpServer; settings: Settings }) {
  const t = useTranslate();
  const [key, setKey] = useState("");
  const [secret, setSecret] = useState("");
  const stored = settings.bundle.credentials.filter(
    (credential: McpCredential) => credential.server_id === server.id && credential.project_id === null,
  );
  const save = async () => {
    try {
      await settings.saveCredential({ serverId: server.id, projectId: null, key, secret });
      setKey("");
      setSecret("");
    } catch (failure) {
      toast.error(messageOr(failure, t("mcp.credentialNotSaved")));
    }
  };
  return (
    <div className="flex flex-col gap-2 pl-6">
      <p className="text-xs font-semibold">{t("mcp.accountCredentials")}</p>
      {isDesktopApp() ? null : <p className="text-xs text-muted-foreground">{t("mcp.credentialsDesktop")}</p>}
      {stored.length === 0 ? (
        <p className="text-xs text-muted-foreground">{t("mcp.noCredentials")}</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {stored.map((credential) => (
            <li key={credential.id} className="flex items-center gap-2 font-mono text-xs">
              <span className="flex-1">{credential.key}</span>
              <Button
                size="sm"
                variant="ghost"
                onClick={() =>
                  void settings
                    .removeCredential(credential.id)
                    .catch((failure: unknown) => toast.error(mcpErrorMessage(failure)))
                }
              >
                {t("mcp.removeCredential")}
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex gap-2">
        <Input
          aria-label={t("mcp.credentialKey")}
          placeholder="NOME_VARIABILE"
          value={key}
          onChange={(event) => setKey(event.target.value)}
        />
        <Input
          type="password"
          aria-label={t("mcp.credentialValue")}
          placeholder={t("workspace.localPlaceholder")}
          value={secret}
          onChange={(event) => setSecret(event.target.value)}
        />
        <Button size="sm" variant="outline" onClick={() => void save()}>
          {t("common.save")}
        </Button>
      </div>
    </div>
  );
}
