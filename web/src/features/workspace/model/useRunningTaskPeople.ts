import { useMemo } from "react";
import { useAgentRuntime, type ProjectRunState } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { runningTaskPeople, type Assignments } from "./runningPeople";
import { useTasksRead } from "./runningTasks";

const NOBODY: Assignments = { people: [], agents: [], profiles: [], knownAgents: [] };

/** Every (task_id, <column>) row of the table for the tasks, in slices of ids and pages. */
async function readTaskLinks<T>(table: string, column: string, taskIds: string[]): Promise<T[]> {
  return dataOrThrow(
    await fetchInChunks<T>(taskIds, (slice) =>
      fetchAllPages((from, to) =>
        backendClient
          .from(table)
          .select(`task_id,${column}`)
          .in("task_id", slice)
          .order("task_id")
          .order(column)
          .range(from, to)
          .returns<T[]>(),
      ),
    ),
  );
}

async function readAssignments(taskIds: string[], accountId: string | null): Promise<Assignments> {
  const people = await readTaskLinks<{ task_id: string; user_id: string }>("task_assignees", "user_id", taskIds);
  const agents = await readTaskLinks<{ task_id: string; agent_id: string }>(
    "task_agent_assignees",
    "agent_id",
    taskIds,
  );
  const profiles = dataOrThrow(
    await fetchInChunks<Assignments["profiles"][number]>([...new Set(people.map((row) => row.user_id))], (slice) =>
      backendClient.from("profiles").select("id,email,full_name,avatar").in("id", slice),
    ),
  );
  const named = dataOrThrow(
    await fetchInChunks<Assignments["knownAgents"][number]>([...new Set(agents.map((row) => row.agent_id))], (slice) =>
      backendClient.from("agents").select("id,name,avatar").in("id", slice),
    ),
  );
  const account = accountId
    ? dataOrThrow(await backendClient.from("agents").select("id,name,avatar").eq("account_id", accountId).order("name"))
    : [];
  return { people, agents, profiles, knownAgents: [...named, ...(account as Assignments["knownAgents"])] };
}

/** The busy projects of this computer's agents, and who works on each of their running tasks. */
export function useRunningTaskPeople() {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const snapshot = useAgentRuntime();
  const busy = useMemo(
    () => Object.values(snapshot.projects).filter((state): state is ProjectRunState => state.busy),
    [snapshot],
  );
  const taskKey = [...new Set(busy.flatMap((state) => state.runningTaskIds))].sort().join(",");
  const reading = useTasksRead(taskKey ? `${accountId}|${taskKey}` : null, () =>
    readAssignments(taskKey.split(","), accountId),
  );
  const assigned = reading.state === "read" ? reading.value : NOBODY;

  const people = useMemo(() => runningTaskPeople(busy, assigned, t("agentPrompt.agentFallback")), [busy, assigned, t]);
  return { busy, people };
}
