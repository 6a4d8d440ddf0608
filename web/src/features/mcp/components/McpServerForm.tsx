import { useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Input, Label } from "@/ui/kit/fields";
import { EMPTY_DRAFT, presetDraft, type InstallDraft } from "../model/installDraft";
import type { McpInstall } from "../model/mcpSettings";
import { MCP_SERVER_PRESETS } from "../model/presets";

export type McpServerFormProps = { projectId: string | null; onInstall: (input: McpInstall) => Promise<void> };

/** Installs a server: from a ready-made one or from a command or address, with its credentials kept on this computer. */
export function McpServerForm({ projectId, onInstall }: McpServerFormProps) {
  const t = useTranslate();
  const [draft, setDraft] = useState<InstallDraft>(EMPTY_DRAFT);
  const [installing, setInstalling] = useState(false);
  const change = (fields: Partial<InstallDraft>) => setDraft((current) => ({ ...current, ...fields }));
  const changeRow = (index: number, fields: Partial<InstallDraft["credentials"][number]>) =>
    change({ credentials: draft.credentials.map((row, at) => (at === index ? { ...row, ...fields } : row)) });

  const install = async () => {
    setInstalling(true);
    try {
      const { oauth: _oauth, ...fields } = draft;
      await onInstall({ ...fields, projectId });
      toast.success(t("mcp.installed"));
      setDraft(EMPTY_DRAFT);
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : t("account.installFailed"));
    } finally {
      setInstalling(false);
    }
  };

  return (
    <section className="space-y-3">
      <div>
        <h3 className="text-sm font-semibold">{t("mcp.installTitle")}</h3>
        <p className="text-xs text-muted-foreground">{t("mcp.installBody")}</p>
      </div>
      <div className="flex flex-wrap gap-2">
        {MCP_SERVER_PRESETS.map((preset) => (
          <Button
            key={preset.id}
            type="button"
            variant="outline"
            size="sm"
            title={presetDraft(preset).description}
            onClick={() => setDraft(presetDraft(preset))}
          >
            {preset.name}
          </Button>
        ))}
      </div>
      <Label>
        {t("mcp.name")}
        <Input value={draft.name} onChange={(event) => change({ name: event.target.value })} />
      </Label>
      <div role="group" aria-label={t("mcp.transport")} className="flex gap-2">
        {(["stdio", "http"] as const).map((transport) => (
          <Button
            key={transport}
            type="button"
            size="sm"
            variant={draft.transport === transport ? "default" : "outline"}
            aria-pressed={draft.transport === transport}
            onClick={() => change({ transport })}
          >
            {t(transport === "stdio" ? "mcp.transportStdio" : "mcp.transportHttp")}
          </Button>
        ))}
      </div>
      {draft.transport === "stdio" ? (
        <Label>
          {t("mcp.command")}
          <Input
            value={draft.commandLine}
            placeholder="npx -y @modelcontextprotocol/server-fetch"
            onChange={(event) => change({ commandLine: event.target.value })}
          />
        </Label>
      ) : (
        <Label>
          {t("mcp.url")}
          <Input
            value={draft.url}
            placeholder="https://mcp.example.com/mcp"
            onChange={(event) => change({ url: event.target.value })}
          />
        </Label>
      )}
      {draft.oauth ? (
        <p className="text-xs text-muted-foreground">{t("mcp.oauthHint")}</p>
      ) : (
        <fieldset className="space-y-2">
          <legend className="text-xs font-medium">{t("mcp.credentialsLocal")}</legend>
          {draft.credentials.map((row, index) => (
            <div key={index} className="flex gap-2">
              <Input
                aria-label={t("mcp.credentialKey")}
                value={row.key}
                placeholder="BRAVE_API_KEY"
                onChange={(event) => changeRow(index, { key: event.target.value })}
              />
              <Input
                aria-label={t("mcp.credentialValue")}
                type="password"
                value={row.secret}
                placeholder={t("mcp.secretPlaceholder")}
                onChange={(event) => changeRow(index, { secret: event.target.value })}
              />
            </div>
          ))}
          <Button
            type="button"
            variant="ghost"
            size="sm"
            onClick={() => change({ credentials: [...draft.credentials, { key: "", secret: "" }] })}
          >
            {t("mcp.addCredential")}
          </Button>
        </fieldset>
      )}
      <Button type="button" disabled={installing} onClick={() => void install()}>
        {t("mcp.install")}
      </Button>
    </section>
  );
}
