// What the floor needs of the account's agents and of the work under way:
// the agents with their model choices, this computer's catalogue, the
// computers that take work, and who is working on a running task.
import { useEffect, useMemo, useState } from "react";
import {
  AGENT_USER_MODELS_CHANGED_EVENT,
  loadAccountAgents,
  loadAgentCatalog,
  loadAgentModelsAllUsers,
  type AgentCatalog,
  type AgentUserModel,
} from "@/features/agents";
import { useDesktopRunners } from "@/features/runners";
import { callOfficeRpc } from "@/platform/backend";
import { isDesktopApp } from "@/platform/shell/desktop";
import { visibleAgentStatuses, type FloorAgentRecord } from "../model/floorAgents";

const AGENTS_RELOAD_MS = 60_000;
const WORK_POLL_MS = 10_000;

/** A person or agent at work on a running task, with the task's progress in percent. */
export type WorkingMember = { member_id: string; kind: "human" | "agent"; task_name: string; progress: number };

type AgentState = { agents: FloorAgentRecord[]; bindings: AgentUserModel[]; catalog: AgentCatalog | null };

function useAccountAgents(accountId: string): AgentState {
  const [state, setState] = useState<AgentState>({ agents: [], bindings: [], catalog: null });
  useEffect(() => {
    let alive = true;
    const load = async () => {
      try {
        const agents = await loadAccountAgents(accountId);
        const [bindings, catalog] = await Promise.all([
          loadAgentModelsAllUsers(agents),
          isDesktopApp() ? loadAgentCatalog() : Promise.resolve(null),
        ]);
        if (!alive) return;
        setState({
          agents: agents.map((agent) => ({
            id: agent.id,
            name: agent.name,
            avatar: agent.avatar,
            provider: agent.provider,
            model: agent.model,
          })),
          bindings,
          catalog,
        });
      } catch (failure) {
        // The floor keeps the agents it showed; the next load tries again.
        console.warn("Office agents could not be read", failure);
      }
    };
    void load();
    const timer = setInterval(() => void load(), AGENTS_RELOAD_MS);
    window.addEventListener(AGENT_USER_MODELS_CHANGED_EVENT, load);
    return () => {
      alive = false;
      clearInterval(timer);
      window.removeEventListener(AGENT_USER_MODELS_CHANGED_EVENT, load);
    };
  }, [accountId]);
  return state;
}

function useWorkingMembers(accountId: string): Map<string, WorkingMember> {
  const [rows, setRows] = useState<WorkingMember[]>([]);
  useEffect(() => {
    let alive = true;
    let latest = 0;
    const load = async () => {
      const mine = ++latest;
      try {
        const next = await callOfficeRpc<WorkingMember[]>("office_get_working_members", { p_account_id: accountId });
        if (alive && mine === latest) setRows(next ?? []);
      } catch (failure) {
        console.warn("Office work could not be read", failure);
      }
    };
    void load();
    const timer = setInterval(() => void load(), WORK_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [accountId]);
  return useMemo(() => new Map(rows.map((row) => [row.member_id, row])), [rows]);
}

export type FloorAgents = {
  agents: FloorAgentRecord[];
  /** The agents some computer can run, with the status they show. */
  statuses: Map<string, "online" | "unavailable">;
  working: Map<string, WorkingMember>;
};

export function useFloorAgents(
  accountId: string,
  userId: string,
  isUnavailable: (userId: string) => boolean,
): FloorAgents {
  const { agents, bindings, catalog } = useAccountAgents(accountId);
  const { runners } = useDesktopRunners(true, accountId);
  const working = useWorkingMembers(accountId);
  const computers = useMemo(
    () => runners.map((runner) => ({ userId: runner.user_id, providers: runner.providers })),
    [runners],
  );
  const statuses = useMemo(
    () => visibleAgentStatuses(agents, { userId, catalog, computers, bindings, isUnavailable }),
    [agents, userId, catalog, computers, bindings, isUnavailable],
  );
  return { agents, statuses, working };
}
