import { translate } from "@/platform/i18n/translator";

/** Someone a task is assigned to: a person, or an agent shown by its name. */
export type TaskPerson = {
  id: string;
  email: string;
  full_name: string | null;
  kind: "person" | "agent";
  avatar: string | null;
};

type PeopleOfTask = {
  assignees?: ReadonlyArray<{ id: string; email?: string | null; full_name?: string | null; avatar?: string | null }>;
  agents?: ReadonlyArray<{ id: string; name: string; avatar?: string | null }>;
  agent_ids?: readonly string[] | null;
  classification?: string | null;
};

/** The task's people first, then its agents. */
export function taskPeople(task: PeopleOfTask): TaskPerson[] {
  const people = (task.assignees ?? []).map((person) => ({
    id: person.id,
    email: person.email ?? "",
    full_name: person.full_name ?? null,
    kind: "person" as const,
    avatar: person.avatar ?? null,
  }));
  const agents = (task.agents ?? []).map((agent) => ({
    id: agent.id,
    email: "",
    full_name: agent.name,
    kind: "agent" as const,
    avatar: agent.avatar ?? null,
  }));
  return [...people, ...agents];
}

const PERSON_PREFIX = "person:";
const AGENT_PREFIX = "agent:";

export const personAssigneeId = (id: string) => `${PERSON_PREFIX}${id}`;
export const agentAssigneeId = (id: string) => `${AGENT_PREFIX}${id}`;

/** Mixed assignee ids apart; an id without prefix is a person. */
export function splitAssigneeIds(ids: readonly string[]): { personIds: string[]; agentIds: string[] } {
  const personIds = new Set<string>();
  const agentIds = new Set<string>();
  for (const raw of ids) {
    if (raw.startsWith(AGENT_PREFIX)) agentIds.add(raw.slice(AGENT_PREFIX.length));
    else personIds.add(raw.startsWith(PERSON_PREFIX) ? raw.slice(PERSON_PREFIX.length) : raw);
  }
  const kept = (set: Set<string>) => [...set].filter(Boolean);
  return { personIds: kept(personIds), agentIds: kept(agentIds) };
}

export function toAssigneeIds(personIds: readonly string[], agentIds: readonly string[]): string[] {
  return [...personIds.map(personAssigneeId), ...agentIds.map(agentAssigneeId)];
}

/** "Agente", or "Agente · " and the skill names. */
export function agentSkillsLabel(skills: ReadonlyArray<{ name: string }>): string {
  if (!skills.length) return translate("dashboard.agent");
  return translate("workspace.agentWithSkills", { names: skills.map((skill) => skill.name).join(", ") });
}

export function hasAssignedAgents(task: PeopleOfTask): boolean {
  return (task.agent_ids?.length ?? task.agents?.length ?? 0) > 0;
}

export function isTemporaryTask(task: Pick<PeopleOfTask, "classification">): boolean {
  return task.classification === "temporary";
}
