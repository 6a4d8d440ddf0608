import { useEffect, useMemo, useState } from "react";
import { useAgentRuntime, type ProjectRunState } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { runningTaskPeople, type Assignments } from "./runningPeople";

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
  const [assigned, setAssigned] = useState<{ key: string; value: Assignments }>({ key: "", value: NOBODY });

  useEffect(() => {
    if (!taskKey) return;
    let live = true;
    const read = () =>
      readAssignments(taskKey.split(","), accountId).then(
        (value) => live && setAssigned({ key: taskKey, value }),
        () => live && setAssigned({ key: taskKey, value: NOBODY }),
      );
    void read();
    window.addEventListener(TASKS_CHANGED_EVENT, read);
    return () => {
      live = false;
      window.removeEventListener(TASKS_CHANGED_EVENT, read);
    };
  }, [taskKey, accountId]);

  const people = useMemo(
    () => runningTaskPeople(busy, assigned.key === taskKey ? assigned.value : NOBODY, t("agentPrompt.agentFallback")),
    [busy, assigned, taskKey, t],
  );
  return { busy, people };
}
