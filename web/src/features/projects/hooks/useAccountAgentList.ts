import { useEffect, useState } from "react";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { useAuth } from "@/features/auth";

/**
 * The account's agents, for the names and faces a list of agent ids shows.
 * A failed read leaves the list empty: the ids then stand for themselves.
 */
export function useAccountAgentList(): readonly AccountAgent[] {
  const accountId = useAuth().currentAccount?.id ?? null;
  const [agents, setAgents] = useState<readonly AccountAgent[]>([]);
  useEffect(() => {
    setAgents([]);
    if (!accountId) return;
    let current = true;
    loadAccountAgents(accountId).then(
      (loaded) => current && setAgents(loaded),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [accountId]);
  return agents;
}
