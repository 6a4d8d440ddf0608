import { useState } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { loginMcpServer } from "../credentials";
import { mcpErrorMessage } from "../model/commandLine";
import { firebaseLoginCommand } from "../model/firebaseLogin";
import { mcpAuthKind, type McpServer } from "../model/mcpServers";
import { loginSpec } from "../model/mcpSettings";
import { FirebaseLoginDialog } from "./FirebaseLoginDialog";

export type McpConnectButtonProps = {
  server: McpServer;
  accountId: string | null;
  projectId?: string | null;
  cwd?: string | null;
  connected: boolean;
  onDone: () => void;
};

/**
 * Signs a server in on this computer; shown only in the desktop application, for servers that need a sign-in.
 * A remote server signs in through the browser; the Firebase server first through its CLI in a terminal, after
 * which the host confirms it.
 */
export function McpConnectButton({ server, accountId, projectId, cwd, connected, onDone }: McpConnectButtonProps) {
  const t = useTranslate();
  const [busy, setBusy] = useState(false);
  const [terminalLine, setTerminalLine] = useState<string | null>(null);
  const kind = mcpAuthKind(server);
  if (!isDesktopApp() || kind === null) return null;
  const confirm = async () => {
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
  const connect = () => {
    if (kind !== "firebase") return void confirm();
    const built = firebaseLoginCommand(server, cwd);
    if (built.ok) setTerminalLine(built.command);
    else toast.error(t("mcp.firebasePackageInvalid"));
  };
  const finishTerminal = () => {
    setTerminalLine(null);
    void confirm();
  };
  const label = busy ? "mcp.loggingIn" : connected ? "mcp.connected" : "common.login";
  return (
    <>
      <Button type="button" variant="outline" size="sm" disabled={busy || !accountId} onClick={connect}>
        {t(label)}
      </Button>
      {kind === "firebase" ? (
        <FirebaseLoginDialog
          command={terminalLine}
          onFinished={finishTerminal}
          onCancel={() => setTerminalLine(null)}
        />
      ) : null}
    </>
  );
}
