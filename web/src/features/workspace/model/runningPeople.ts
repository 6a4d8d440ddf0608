// Who is working on each busy project: the people assigned to its running
// tasks, then its agents, each once.

export interface BusyProject {
  projectId: string;
  runningTaskIds: readonly string[];
  runningAgentName: string | null;
  runningAgentAvatar: string | null;
  agentNameByTaskId: Readonly<Record<string, string>>;
  agentAvatarByTaskId: Readonly<Record<string, string>>;
}

export interface Assignments {
  people: ReadonlyArray<{ task_id: string; user_id: string }>;
  agents: ReadonlyArray<{ task_id: string; agent_id: string }>;
  profiles: ReadonlyArray<{ id: string; email: string | null; full_name: string | null; avatar: string | null }>;
  /** The agents the assignments name, and the account's. */
  knownAgents: ReadonlyArray<{ id: string; name: string; avatar: string | null }>;
}

export interface RunningPerson {
  key: string;
  kind: "human" | "agent";
  id: string | null;
  name: string;
  avatar: string | null;
}

const usable = (avatar: string | null | undefined) => (avatar && avatar.trim() ? avatar : null);

/** The people and agents of every busy project, by project id. */
export function runningTaskPeople(
  projects: readonly BusyProject[],
  assigned: Assignments,
  agentFallback: string,
): Map<string, RunningPerson[]> {
  const profileById = new Map(assigned.profiles.map((profile) => [profile.id, profile]));
  const agentById = new Map(assigned.knownAgents.map((agent) => [agent.id, agent]));
  const agentByName = (name: string) => assigned.knownAgents.find((agent) => agent.name.trim() === name);
  const result = new Map<string, RunningPerson[]>();

  for (const project of projects) {
    const tasks = new Set(project.runningTaskIds);
    const people: RunningPerson[] = [];
    const seen = new Set<string>();
    const add = (person: RunningPerson) => {
      if (seen.has(person.key)) return;
      seen.add(person.key);
      people.push(person);
    };
    for (const { task_id, user_id } of assigned.people) {
      if (!tasks.has(task_id)) continue;
      const profile = profileById.get(user_id);
      const name = profile?.full_name?.trim() || profile?.email || user_id;
      add({ key: `person:${user_id}`, kind: "human", id: user_id, name, avatar: usable(profile?.avatar) });
    }
    const addNamedAgent = (rawName: string | null, avatar: string | null) => {
      const name = rawName?.trim() ?? "";
      if (!name) return;
      const match = agentByName(name);
      add({
        key: match ? `agent:${match.id}` : `name:${name.toLocaleLowerCase("it")}`,
        kind: "agent",
        id: match?.id ?? null,
        name,
        avatar: usable(avatar) ?? usable(match?.avatar),
      });
    };
    addNamedAgent(project.runningAgentName, project.runningAgentAvatar);
    for (const taskId of project.runningTaskIds) {
      addNamedAgent(project.agentNameByTaskId[taskId] ?? null, project.agentAvatarByTaskId[taskId] ?? null);
    }
    for (const { task_id, agent_id } of assigned.agents) {
      if (!tasks.has(task_id)) continue;
      const agent = agentById.get(agent_id);
      add({
        key: `agent:${agent_id}`,
        kind: "agent",
        id: agent_id,
        name: agent?.name.trim() || agentFallback,
        avatar: usable(agent?.avatar),
      });
    }
    result.set(project.projectId, people);
  }
  return result;
}

/** The "human:<id>" and "agent:<id>" keys of everybody working anywhere in the map. */
export function runningPeopleKeys(map: ReadonlyMap<string, readonly RunningPerson[]>): Set<string> {
  const keys = new Set<string>();
  for (const people of map.values()) {
    for (const person of people) if (person.id) keys.add(`${person.kind}:${person.id}`);
  }
  return keys;
}
