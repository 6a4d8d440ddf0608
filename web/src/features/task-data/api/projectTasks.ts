// The enriched task reads shared by agent runs, queues and the board: each
// returns its rows or the first error, and never throws.
import { loadTaskBoardStates, withoutArchived, type BoardStates, type TaskRecord } from "@/features/tasks";
import {
  backendClient,
  fetchAllPages,
  fetchInChunks,
  OfficeRpcError,
  type BackendError,
  type ReadResult,
  type RowsAnswer,
} from "@/platform/backend";
import {
  enrichTask,
  withBoardPositions,
  type EnrichedTask,
  type TaskAgent,
  type TaskLinks,
  type TaskProfile,
  type TaskTag,
} from "../model/enrichedTask";

export type TasksResult = { data: EnrichedTask[]; profiles: Map<string, TaskProfile>; error: BackendError | null };
export type BoardResult = { all: EnrichedTask[]; board: EnrichedTask[]; error: BackendError | null };

type DependencyRow = { id: string; task_id: string; depends_on_task_id: string };
type AssigneeRow = { task_id: string; user_id: string };
type AgentAssigneeRow = { task_id: string; agent_id: string };
type TagLinkRow = { task_id: string; tag_id: string };
type AgentRow = Omit<TaskAgent, "skill_ids"> & { agent_skills: { skill_id: string }[] | null };

class ReadFailure extends Error {
  constructor(readonly failure: BackendError) {
    super(failure.message);
  }
}

function rowsOf<T>(result: ReadResult<T>): T[] {
  if (result.error) throw new ReadFailure(result.error);
  return result.data;
}

/** The rows a query gives for a long id list, read 200 ids and 1,000 rows at a time. */
function readByIds<T>(
  ids: readonly string[],
  page: (slice: string[], from: number, to: number) => RowsAnswer<T>,
): Promise<T[]> {
  return fetchInChunks<T>(ids, (slice) => fetchAllPages<T>((from, to) => page(slice, from, to))).then(rowsOf);
}

function readTasks(projectIds: readonly string[]): Promise<TaskRecord[]> {
  return readByIds<TaskRecord>(projectIds, (slice, from, to) =>
    backendClient
      .from("tasks")
      .select("*")
      .in("project_id", slice)
      .is("archived_at", null)
      .order("sort_order")
      .order("id")
      .range(from, to)
      .returns<TaskRecord[]>(),
  );
}

function readLinks<T>(table: string, columns: string, taskIds: readonly string[], order: string[]): Promise<T[]> {
  return readByIds<T>(taskIds, (slice, from, to) => {
    let query = backendClient.from(table).select(columns).in("task_id", slice);
    for (const column of order) query = query.order(column);
    return query.range(from, to).returns<T[]>();
  });
}

function groupBy<T>(rows: readonly T[], key: (row: T) => string, value: (row: T) => string): Map<string, string[]> {
  const groups = new Map<string, string[]>();
  for (const row of rows) groups.set(key(row), [...(groups.get(key(row)) ?? []), value(row)]);
  return groups;
}

async function readTags(ids: readonly string[]): Promise<Map<string, TaskTag>> {
  const rows = await readByIds<TaskTag>(ids, (slice, from, to) =>
    backendClient
      .from("tags")
      .select("*")
      .in("id", slice)
      .order("name")
      .order("id")
      .range(from, to)
      .returns<TaskTag[]>(),
  );
  return new Map(rows.map((row) => [row.id, row]));
}

async function readAgents(ids: readonly string[]): Promise<Map<string, TaskAgent>> {
  const rows = await readByIds<AgentRow>(ids, (slice, from, to) =>
    backendClient
      .from("agents")
      .select("id,name,avatar,provider,model,image_provider,image_model,agent_skills(skill_id)")
      .in("id", slice)
      .order("name")
      .order("id")
      .range(from, to)
      .returns<AgentRow[]>(),
  );
  return new Map(
    rows.map(({ agent_skills, ...agent }) => [
      agent.id,
      { ...agent, skill_ids: (agent_skills ?? []).map((link) => link.skill_id) },
    ]),
  );
}

async function readProfiles(ids: readonly string[]): Promise<Map<string, TaskProfile>> {
  const rows = await readByIds<TaskProfile>(ids, (slice, from, to) =>
    backendClient
      .from("profiles")
      .select("id,email,full_name,avatar")
      .in("id", slice)
      .order("id")
      .range(from, to)
      .returns<TaskProfile[]>(),
  );
  return new Map(rows.map((row) => [row.id, row]));
}

const distinct = (ids: Iterable<string>) => [...new Set(ids)];

async function enrichedTasks(projectIds: readonly string[]): Promise<Omit<TasksResult, "error">> {
  const tasks = projectIds.length ? await readTasks(projectIds) : [];
  if (!tasks.length) return { data: [], profiles: new Map() };
  const taskIds = tasks.map((task) => task.id);
  const [dependencies, assignees, agentAssignees, tagLinks] = await Promise.all([
    readLinks<DependencyRow>("task_dependencies", "id,task_id,depends_on_task_id", taskIds, ["task_id", "id"]),
    readLinks<AssigneeRow>("task_assignees", "task_id,user_id", taskIds, ["task_id", "user_id"]),
    readLinks<AgentAssigneeRow>("task_agent_assignees", "task_id,agent_id", taskIds, ["task_id", "agent_id"]),
    readLinks<TagLinkRow>("task_tags", "task_id,tag_id", taskIds, ["task_id", "tag_id"]),
  ]);
  const creators = tasks.flatMap((task) => (typeof task.user_id === "string" ? [task.user_id] : []));
  const [tags, agents, profiles] = await Promise.all([
    readTags(distinct(tagLinks.map((link) => link.tag_id))),
    readAgents(distinct(agentAssignees.map((link) => link.agent_id))),
    readProfiles(distinct([...assignees.map((link) => link.user_id), ...creators])),
  ]);
  const dependencyIds = groupBy(
    dependencies,
    (row) => row.task_id,
    (row) => row.depends_on_task_id,
  );
  const personIds = groupBy(
    assignees,
    (row) => row.task_id,
    (row) => row.user_id,
  );
  const agentIds = groupBy(
    agentAssignees,
    (row) => row.task_id,
    (row) => row.agent_id,
  );
  const tagIds = groupBy(
    tagLinks,
    (row) => row.task_id,
    (row) => row.tag_id,
  );
  const linksOf = (id: string): TaskLinks => ({
    dependencies: dependencyIds.get(id) ?? [],
    assigneeIds: personIds.get(id) ?? [],
    agentIds: agentIds.get(id) ?? [],
    tagIds: tagIds.get(id) ?? [],
  });
  return { data: tasks.map((task) => enrichTask(task, linksOf(task.id), { profiles, agents, tags })), profiles };
}

async function settled<T>(read: () => Promise<T>, empty: T): Promise<T & { error: BackendError | null }> {
  try {
    return { ...(await read()), error: null };
  } catch (failure) {
    if (failure instanceof ReadFailure) return { ...empty, error: failure.failure };
    throw failure;
  }
}

/** The open tasks of the projects with their dependencies, people, agents and tags. */
export function loadProjectsTasks(projectIds: readonly string[]): Promise<TasksResult> {
  return settled(() => enrichedTasks(projectIds), { data: [], profiles: new Map() });
}

export function loadProjectTasks(projectId: string): Promise<TasksResult> {
  return loadProjectsTasks([projectId]);
}

/** The project's tasks placed on its board; `board` leaves the archived ones out. */
export function loadProjectBoard(projectId: string): Promise<BoardResult> {
  return settled(
    async () => {
      const [tasks, states] = await Promise.all([enrichedTasks([projectId]), readBoardStates(projectId)]);
      const all = withBoardPositions(tasks.data, states);
      return { all, board: withoutArchived(all) };
    },
    { all: [], board: [] },
  );
}

async function readBoardStates(projectId: string): Promise<BoardStates> {
  try {
    return await loadTaskBoardStates(projectId);
  } catch (failure) {
    if (failure instanceof OfficeRpcError) throw new ReadFailure({ message: failure.message, code: failure.code });
    throw failure;
  }
}

/** The parents of archived code subtasks, each once. */
export function loadArchivedCodeSubtaskParents(
  projectIds: readonly string[],
): Promise<{ data: string[]; error: BackendError | null }> {
  return settled(
    async () => {
      const rows = await readByIds<{ id: string; parent_task_id: string }>(projectIds, (slice, from, to) =>
        backendClient
          .from("tasks")
          .select("id,parent_task_id")
          .in("project_id", slice)
          .not("archived_at", "is", null)
          .not("parent_task_id", "is", null)
          .eq("code", true)
          .order("id")
          .range(from, to)
          .returns<{ id: string; parent_task_id: string }[]>(),
      );
      return { data: distinct(rows.map((row) => row.parent_task_id)) };
    },
    { data: [] },
  );
}
