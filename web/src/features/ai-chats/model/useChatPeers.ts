import { useEffect, useState } from "react";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { useAuth } from "@/features/auth";
import { loadProjectMcpConfig, MCP_SERVERS_CHANGED_EVENT, type McpServer } from "@/features/mcp";

export interface ChatPeers {
  /** The account's agents: who can be mentioned, and whose name and face an older answer shows. */
  agents: readonly AccountAgent[];
  /** The project's enabled MCP servers, the only ones an answer's follow-up buttons may use. */
  servers: readonly McpServer[];
}

const NONE: ChatPeers = { agents: [], servers: [] };

/**
 * What a chat view reads beside its messages. A failed read leaves the list
 * empty: the chat still works, without mentions or follow-up buttons.
 */
export function useChatPeers(projectId: string): ChatPeers {
  const accountId = useAuth().currentAccount?.id ?? null;
  const [peers, setPeers] = useState<ChatPeers>(NONE);
  useEffect(() => {
    if (!accountId) return setPeers(NONE);
    let live = true;
    const load = () =>
      void Promise.all([
        loadAccountAgents(accountId).catch(() => []),
        loadProjectMcpConfig(accountId, projectId).then((config) => config.servers),
      ]).then(([agents, servers]) => live && setPeers({ agents, servers }));
    load();
    window.addEventListener(MCP_SERVERS_CHANGED_EVENT, load);
    return () => {
      live = false;
      window.removeEventListener(MCP_SERVERS_CHANGED_EVENT, load);
    };
  }, [accountId, projectId]);
  return peers;
}
