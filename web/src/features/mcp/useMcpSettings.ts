import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { isDesktopApp } from "@/platform/shell/desktop";
import { createMcpServer, deleteMcpServer, loadMcpServers, setMcpServerEnabled, setProjectMcpServer } from "./api";
import {
  deleteMcpCredential,
  forgetMcpServerCredentials,
  listMcpCredentials,
  listMcpOAuthServers,
  setMcpCredential,
} from "./credentials";
import { mcpErrorMessage } from "./model/commandLine";
import { projectMcpConfig, type McpServerSpec } from "./model/mcpServers";
import {
  installMcpServer,
  removeMcpCredential,
  removeMcpServer,
  saveMcpCredential,
  type McpActor,
  type McpInstall,
  type McpSettingsBundle,
  type McpSettingsServices,
} from "./model/mcpSettings";

const EMPTY: McpSettingsBundle = { servers: [], bindings: [], credentials: [] };

const SERVICES: McpSettingsServices = {
  createServer: createMcpServer,
  deleteServer: deleteMcpServer,
  setCredential: setMcpCredential,
  deleteCredential: deleteMcpCredential,
  forgetServer: forgetMcpServerCredentials,
};

/** The account's MCP servers (and a project's), with the credentials and sign-ins of this computer. */
async function loadBundle(accountId: string, projectId: string | null) {
  const data = await loadMcpServers(accountId, projectId);
  const [credentials, oauth] = isDesktopApp()
    ? await Promise.all([listMcpCredentials(accountId, projectId), listMcpOAuthServers()]).catch(
        () => [[], []] as [[], []],
      )
    : [[], []];
  return { bundle: { servers: data.servers, bindings: data.bindings, credentials }, oauth };
}

/** The MCP settings of the account's page and of a project's dialog. */
export function useMcpSettings(projectId?: string | null) {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const project = projectId ?? null;
  const [bundle, setBundle] = useState<McpSettingsBundle>(EMPTY);
  const [oauthServerIds, setOauthServerIds] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);

  const reload = useCallback(async () => {
    if (!accountId) {
      setBundle(EMPTY);
      setOauthServerIds([]);
      return;
    }
    setLoading(true);
    try {
      const loaded = await loadBundle(accountId, project);
      setBundle(loaded.bundle);
      setOauthServerIds(loaded.oauth);
    } catch (failure) {
      toast.error(mcpErrorMessage(failure));
    } finally {
      setLoading(false);
    }
  }, [accountId, project]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const actor: McpActor = useMemo(
    () => ({ accountId, userId: user?.id ?? null, desktop: isDesktopApp() }),
    [accountId, user?.id],
  );
  const runtime: McpServerSpec[] = useMemo(
    () => (project ? projectMcpConfig({ ...bundle, credentials: [] }, project) : []),
    [bundle, project],
  );
  const thenReload = useCallback(
    <A extends unknown[]>(action: (...args: A) => Promise<unknown>) =>
      async (...args: A) => {
        await action(...args);
        await reload();
      },
    [reload],
  );

  return {
    accountId,
    bundle,
    oauthServerIds,
    loading,
    runtime,
    reload,
    install: thenReload((input: McpInstall) => installMcpServer(input, actor, bundle, SERVICES)),
    saveCredential: thenReload((input: { serverId: string; projectId: string | null; key: string; secret: string }) =>
      saveMcpCredential(input, actor, SERVICES),
    ),
    removeCredential: thenReload((id: string) => removeMcpCredential(id, actor, bundle, SERVICES)),
    removeServer: thenReload((id: string) => removeMcpServer(id, actor, SERVICES)),
    toggleServer: thenReload((id: string, enabled: boolean) => setMcpServerEnabled(id, enabled)),
    toggleProjectServer: thenReload(async (serverId: string, enabled: boolean) => {
      if (accountId && project) await setProjectMcpServer({ accountId, projectId: project, serverId, enabled });
    }),
  };
}
