// The reads of "my tasks": the tasks assigned to the user and, in the desktop application, the account's running agent work.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { loadAccountProjects } from "@/features/board";
import { isTemporaryTask, normalizeColumnKey, type TaskRecord } from "@/features/tasks";
import {
  ASSIGNED_PAGE_SIZE,
  INVALID_ANSWER_TEXT,
  nextCursor,
  parseAssignedPage,
  type AssignedTask,
} from "./myTasksModel";

type AgentLink = { task_id: string; agent_id: string };
type TagLink = { task_id: string; tag_id: string };

async function linksOf<T extends { task_id: string }>(table: string, field: string, taskIds: readonly string[]) {
  return dataOrThrow(
    await fetchInChunks<T>(taskIds, (slice) =>
      fetchAllPages<T>((from, to) =>
        backendClient
          .from(table)
          .select(`task_id,${field}`)
          .in("task_id", slice)
          .order("task_id")
          .order(field)
          .range(from, to)
          .returns<T[]>(),
      ),
    ),
  );
}

function groupLinks<T extends { task_id: string }>(links: readonly T[], value: (link: T) => string) {
  const byTask = new Map<string, string[]>();
  for (const link of links) byTask.set(link.task_id, [...(byTask.get(link.task_id) ?? []), value(link)]);
  return byTask;
}

/** Adds each task's agents and tags. */
async function withAgentsAndTags(tasks: AssignedTask[]): Promise<AssignedTask[]> {
  const ids = tasks.map((task) => task.id);
  if (ids.length === 0) return tasks;
  const [agents, tags] = await Promise.all([
    linksOf<AgentLink>("task_agent_assignees", "agent_id", ids),
    linksOf<TagLink>("task_tags", "tag_id", ids),
  ]);
  const agentsOf = groupLinks(agents, (link) => link.agent_id);
  const tagsOf = groupLinks(tags, (link) => link.tag_id);
  return tasks.map((task) => ({ ...task, agent_ids: agentsOf.get(task.id) ?? [], tag_ids: tagsOf.get(task.id) ?? [] }));
}

/** Every task of the account assigned to the user, a hundred at a time, each page after the last row of the one before. */
export async function loadAssignedTasks(accountId: string): Promise<AssignedTask[]> {
  const tasks: AssignedTask[] = [];
  let cursor: { p_cursor_end_date: string | null; p_cursor_id: string | null } | null = {
    p_cursor_end_date: null,
    p_cursor_id: null,
  };
  while (cursor) {
    const { data, error } = await backendClient.rpc("list_my_assigned_tasks", {
      p_account_id: accountId,
      p_limit: ASSIGNED_PAGE_SIZE,
      ...cursor,
    });
    if (error) {
      console.error("Errore caricamento attività assegnate:", error);
      throw new Error(translate("errors.loadAssignedTasks"));
    }
    const page = parseAssignedPage(data);
    tasks.push(...page);
    cursor = nextCursor(page);
  }
  return withAgentsAndTags(tasks);
}

const AGENT_TASK_FIELDS =
  "id,task_number,project_id,user_id,parent_task_id,name,description,start_date,end_date,color,status,progress," +
  "sort_order,code,create_git_branch,agent_run_ms,created_at,updated_at,archived_at,classification";

/** The account's tasks with agents that sit in the run column (desktop application). */
export async function loadAccountAgentTasks(accountId: string, runColumn: string | null): Promise<AssignedTask[]> {
  if (!runColumn) return [];
  const projects = await loadAccountProjects(accountId);
  const projectIds = projects.map((project) => project.id);
  if (projectIds.length === 0) return [];
  // Row security leaves only the agent assignments the user may see; the task read below keeps this account's.
  const links = dataOrThrow(
    await fetchAllPages<AgentLink>((from, to) =>
      backendClient
        .from("task_agent_assignees")
        .select("task_id,agent_id")
        .order("task_id")
        .order("agent_id")
        .range(from, to),
    ),
  );
  const taskIds = [...new Set(links.map((link) => link.task_id))];
  if (taskIds.length === 0) return [];
  const rows = dataOrThrow(
    await fetchInChunks<TaskRecord>(taskIds, (slice) =>
      backendClient
        .from("tasks")
        .select(AGENT_TASK_FIELDS)
        .in("id", slice)
        .in("project_id", projectIds)
        .is("archived_at", null)
        .order("end_date")
        .order("id")
        .returns<TaskRecord[]>(),
    ),
  );
  const states = dataOrThrow(
    await fetchInChunks<{ task_id: string; column_id: string }>(taskIds, (slice) =>
      backendClient.from("task_board_states").select("task_id,column_id").in("task_id", slice),
    ),
  );
  const columnOf = new Map(states.map((state) => [state.task_id, state.column_id]));
  const nameOf = new Map(projects.map((project) => [project.id, project.name]));
  const agentsOf = groupLinks(links, (link) => link.agent_id);
  const tasks = rows
    .filter((row) => !isTemporaryTask(row as { classification?: string | null }))
    .filter((row) => normalizeColumnKey(row.status) === runColumn && (agentsOf.get(row.id)?.length ?? 0) > 0)
    .map((row) => {
      const parsed = parseAssignedPage([
        { ...row, project_name: nameOf.get(row.project_id) ?? "", user_id: row.user_id ?? "", hierarchy: [] },
      ])[0];
      return { ...parsed, board_column: columnOf.get(row.id) ?? null, boardColumn: columnOf.get(row.id) ?? null };
    });
  return withAgentsAndTags(tasks);
}

export { INVALID_ANSWER_TEXT };
