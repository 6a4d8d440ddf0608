import { useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { loginMcpServer } from "../credentials";
import { mcpErrorMessage } from "../model/commandLine";
import { mcpAuthKind, type McpServer } from "../model/mcpServers";
import { loginSpec } from "../model/mcpSettings";

export type McpConnectButtonProps = {
  server: McpServer;
  accountId: string | null;
  projectId?: string | null;
  cwd?: string | null;
  connected: boolean;
  onDone: () => void;
};

/** Signs a server in on this computer; shown only in the desktop application, for servers that need a sign-in. */
export function McpConnectButton({ server, accountId, projectId, cwd, connected, onDone }: McpConnectButtonProps) {
  const t = useTranslate();
  const [busy, setBusy] = useState(false);
  if (!isDesktopApp() || mcpAuthKind(server) === null) return null;
  const connect = async () => {
    if (!accountId || busy) return;
    setBusy(true);
    try {
      await loginMcpServer({ server: loginSpec(server), accountId, cwd, projectId });
      toast.success(t(connected ? "mcp.loginUpdated" : "mcp.loginDone"));
      onDone();
    } catch (failure) {
      toast.error(mcpErrorMessage(failure));
    } finally {
      setBusy(false);
    }
  };
  const label = busy ? "mcp.loggingIn" : connected ? "mcp.connected" : "common.login";
  return (
    <Button type="button" variant="outline" size="sm" disabled={busy || !accountId} onClick={() => void connect()}>
      {t(label)}
    </Button>
  );
}
