// The people and agents of a list of tasks, with the names and avatars the cards show.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { loadProfiles } from "@/features/board";

export interface ListedPerson {
  id: string;
  kind: "person" | "agent";
  name: string;
  email: string | null;
  avatar: string | null;
}

type PersonLink = { task_id: string; user_id: string };
type AgentLink = { task_id: string; agent_id: string };
type AgentRow = { id: string; name: string; avatar: string | null };

/** Every row of `table` for the tasks, 200 task ids at a time, each slice read in pages. */
async function linksOf<T>(table: string, fields: string, order: string, taskIds: readonly string[]): Promise<T[]> {
  return dataOrThrow(
    await fetchInChunks<T>(taskIds, (slice) =>
      fetchAllPages<T>((from, to) =>
        backendClient
          .from(table)
          .select(fields)
          .in("task_id", slice)
          .order("task_id")
          .order(order)
          .range(from, to)
          .returns<T[]>(),
      ),
    ),
  );
}

/** Task id -> its people (in the order read), then its agents. */
export async function loadTaskPeople(taskIds: readonly string[]): Promise<Map<string, ListedPerson[]>> {
  const byTask = new Map<string, ListedPerson[]>();
  if (taskIds.length === 0) return byTask;
  const [personLinks, agentLinks] = await Promise.all([
    linksOf<PersonLink>("task_assignees", "task_id,user_id", "user_id", taskIds),
    linksOf<AgentLink>("task_agent_assignees", "task_id,agent_id", "agent_id", taskIds),
  ]);
  const agentIds = [...new Set(agentLinks.map((link) => link.agent_id))];
  const [profiles, agents] = await Promise.all([
    loadProfiles(personLinks.map((link) => link.user_id)),
    agentIds.length
      ? dataOrThrow(
          await fetchInChunks<AgentRow>(agentIds, (slice) =>
            backendClient.from("agents").select("id,name,avatar").in("id", slice),
          ),
        )
      : [],
  ]);
  const agentById = new Map(agents.map((agent) => [agent.id, agent]));
  const add = (taskId: string, person: ListedPerson) => byTask.set(taskId, [...(byTask.get(taskId) ?? []), person]);
  for (const link of personLinks) {
    const profile = profiles.get(link.user_id);
    add(link.task_id, {
      id: link.user_id,
      kind: "person",
      name: profile?.full_name || profile?.email || "",
      email: profile?.email ?? null,
      avatar: profile?.avatar ?? null,
    });
  }
  for (const link of agentLinks) {
    const agent = agentById.get(link.agent_id);
    if (agent) add(link.task_id, { id: agent.id, kind: "agent", name: agent.name, email: null, avatar: agent.avatar });
  }
  return byTask;
}
