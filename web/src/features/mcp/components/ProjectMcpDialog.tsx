import type { ReactNode } from "react";
import { Link } from "react-router";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { mcpErrorMessage } from "../model/commandLine";
import type { McpServer } from "../model/mcpServers";
import { useMcpSettings } from "../useMcpSettings";
import { McpConnectButton } from "./McpConnectButton";
import { McpServerForm } from "./McpServerForm";

export type ProjectMcpDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  projectId: string;
  localPath: string | null;
};

/** The project's MCP servers: the account's ones it enables, its own, and the sign-ins on this computer. */
export function ProjectMcpDialog({ open, onOpenChange, projectId, localPath }: ProjectMcpDialogProps) {
  const t = useTranslate();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>MCP</DialogTitle>
          <DialogDescription>{t("mcp.projectBody")}</DialogDescription>
        </DialogHeader>
        {open ? <ProjectMcpPanel projectId={projectId} localPath={localPath} /> : null}
      </DialogContent>
    </Dialog>
  );
}

function ServerRow({ server, signIn, children }: { server: McpServer; signIn: ReactNode; children: ReactNode }) {
  return (
    <li className="flex items-center gap-2">
      <span className="flex-1 text-sm">{server.name}</span>
      {signIn}
      {children}
    </li>
  );
}

export function ProjectMcpPanel({ projectId, localPath }: { projectId: string; localPath: string | null }) {
  const t = useTranslate();
  const { isAccountOwner } = useAuth();
  const settings = useMcpSettings(projectId);
  const { bundle, accountId, oauthServerIds } = settings;
  const accountServers = bundle.servers.filter((server) => server.project_id === null && server.enabled);
  const ownServers = bundle.servers.filter((server) => server.project_id === projectId);
  const bound = (server: McpServer) =>
    bundle.bindings.some(
      (binding) => binding.server_id === server.id && binding.project_id === projectId && binding.enabled,
    );
  const attempt = (action: () => Promise<unknown>) => () =>
    void action().catch((failure: unknown) => toast.error(mcpErrorMessage(failure)));
  const signIn = (server: McpServer) => (
    <McpConnectButton
      server={server}
      accountId={accountId}
      projectId={projectId}
      cwd={localPath}
      connected={oauthServerIds.includes(server.id)}
      onDone={() => void settings.reload()}
    />
  );

  return (
    <div className="space-y-5">
      <section className="space-y-2">
        <h3 className="text-sm font-semibold">{t("mcp.accountServers")}</h3>
        <p className="text-xs text-muted-foreground">{t("mcp.accountServersHint")}</p>
        {isAccountOwner ? (
          <Link className="text-xs underline" to="/account/settings/mcp">
            {t("mcp.manageAccountServers")}
          </Link>
        ) : null}
        {accountServers.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t("mcp.noAccountServers")}</p>
        ) : (
          <ul className="space-y-2">
            {accountServers.map((server) => (
              <ServerRow key={server.id} server={server} signIn={signIn(server)}>
                <Button
                  type="button"
                  size="sm"
                  variant={bound(server) ? "default" : "outline"}
                  onClick={attempt(() => settings.toggleProjectServer(server.id, !bound(server)))}
                >
                  {t(bound(server) ? "mcp.enabled" : "mcp.enable")}
                </Button>
              </ServerRow>
            ))}
          </ul>
        )}
      </section>
      <section className="space-y-2">
        <h3 className="text-sm font-semibold">{t("mcp.projectServers")}</h3>
        <ul className="space-y-2">
          {ownServers.map((server) => (
            <ServerRow key={server.id} server={server} signIn={signIn(server)}>
              <Button
                type="button"
                size="sm"
                variant="outline"
                onClick={attempt(() => settings.removeServer(server.id))}
              >
                {t("mcp.remove")}
              </Button>
            </ServerRow>
          ))}
        </ul>
        <McpServerForm projectId={projectId} onInstall={settings.install} />
      </section>
    </div>
  );
}
