// The board's reads: the account's projects, their open tasks with the
// people, agents, tags and dependencies the cards show, and their positions.
import {
  backendClient,
  dataOrThrow,
  fetchAllPages,
  fetchCountedPages,
  fetchInChunks,
  type ReadResult,
} from "@/platform/backend";
import { setLocalBoardStates, type BoardStates, type TaskRecord } from "@/features/tasks";

export interface BoardProject {
  id: string;
  account_id: string;
  name: string;
  /** Given to the agents of the project's queue runs. */
  description: string | null;
  icon: string;
  logo_path: string | null;
  git_enabled: boolean;
  git_primary_branch: string;
  git_conventions_enabled: boolean;
  updated_at: string;
}

export interface BoardTag {
  id: string;
  name: string;
  color: string;
}

/** A task as the board keeps it: the row with its joined lists. */
export interface BoardTask extends TaskRecord {
  assignee_ids: string[];
  agent_ids: string[];
  dependencies: string[];
  tags: BoardTag[];
}

export const COVER_LINK_SECONDS = 3600;

const PROJECT_FIELDS =
  "id,account_id,name,description,icon,logo_path,git_enabled,git_primary_branch,git_conventions_enabled,updated_at";
const TASK_SELECT =
  "*,task_assignees(user_id),task_agent_assignees(agent_id),task_tags(tags(id,name,color))," +
  "task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)";

type JoinedTaskRow = TaskRecord & {
  task_assignees?: { user_id: string }[] | null;
  task_agent_assignees?: { agent_id: string }[] | null;
  task_tags?: { tags: BoardTag | null }[] | null;
  task_dependencies?: { depends_on_task_id: string }[] | null;
};

/** The row with its joined lists flattened into the fields the views read. */
export function boardTaskOf(row: JoinedTaskRow): BoardTask {
  const { task_assignees, task_agent_assignees, task_tags, task_dependencies, ...task } = row;
  return {
    ...task,
    assignee_ids: (task_assignees ?? []).map((entry) => entry.user_id),
    agent_ids: (task_agent_assignees ?? []).map((entry) => entry.agent_id),
    tags: (task_tags ?? []).flatMap((entry) => (entry.tags ? [entry.tags] : [])),
    dependencies: (task_dependencies ?? []).map((entry) => entry.depends_on_task_id),
  };
}

/** The account's projects, the most recently changed first. */
export async function loadAccountProjects(accountId: string): Promise<BoardProject[]> {
  return dataOrThrow(
    await fetchAllPages<BoardProject>((from, to) =>
      backendClient
        .from("projects")
        .select(PROJECT_FIELDS)
        .eq("account_id", accountId)
        .order("updated_at", { ascending: false })
        .order("id")
        .range(from, to),
    ),
  );
}

export async function loadProject(projectId: string): Promise<BoardProject | null> {
  return dataOrThrow(
    await backendClient.from("projects").select(PROJECT_FIELDS).eq("id", projectId).maybeSingle<BoardProject>(),
  );
}

// A board of a few thousand tasks comes in one answer; a longer one reads
// its further pages together once the first answer told how many there are.
const TASK_PAGE_SIZE = 2000;
const STATE_PAGE_SIZE = 5000;

/** The open tasks of the projects, 200 projects at a time. */
export async function loadProjectsTasks(projectIds: readonly string[]): Promise<BoardTask[]> {
  const rows = dataOrThrow(await fetchInChunks<JoinedTaskRow>(projectIds, readOpenTasks));
  return rows.map(boardTaskOf);
}

const withCount = (counted: boolean) => (counted ? { count: "exact" as const } : undefined);

/** The open tasks of one slice of projects, counted with their first page. */
function readOpenTasks(slice: string[]): Promise<ReadResult<JoinedTaskRow>> {
  return fetchCountedPages(
    (from, to, counted) =>
      backendClient
        .from("tasks")
        .select(TASK_SELECT, withCount(counted))
        .in("project_id", slice)
        .is("archived_at", null)
        .order("id")
        .range(from, to)
        .returns<JoinedTaskRow[]>(),
    TASK_PAGE_SIZE,
  );
}

type StateRow = { task_id: string; project_id: string; column_id: string; sort_order: number };

/** Every card position of the projects, kept in the window's cache too (the server's rows win). */
export async function loadProjectsBoardStates(projectIds: readonly string[]): Promise<BoardStates> {
  const rows = dataOrThrow(
    await fetchInChunks<StateRow>(projectIds, (slice) =>
      fetchCountedPages<StateRow>(
        (from, to, counted) =>
          backendClient
            .from("task_board_states")
            .select("task_id,project_id,column_id,sort_order", withCount(counted))
            .in("project_id", slice)
            .order("task_id")
            .range(from, to),
        STATE_PAGE_SIZE,
      ),
    ),
  );
  const byProject = new Map<string, BoardStates>();
  const states: BoardStates = {};
  for (const row of rows) {
    const position = { column_id: row.column_id, sort_order: row.sort_order };
    states[row.task_id] = position;
    const projectStates = byProject.get(row.project_id) ?? {};
    projectStates[row.task_id] = position;
    byProject.set(row.project_id, projectStates);
  }
  for (const [projectId, projectStates] of byProject) setLocalBoardStates(projectId, projectStates);
  return states;
}

export interface PersonProfile {
  id: string;
  full_name: string | null;
  email: string | null;
  avatar: string | null;
}

const profileCache = new Map<string, PersonProfile>();

/** The profiles of the people named, from the page's cache and, for the missing ones, 200 at a time. */
export async function loadProfiles(userIds: readonly string[]): Promise<Map<string, PersonProfile>> {
  const missing = [...new Set(userIds)].filter((id) => !profileCache.has(id));
  if (missing.length > 0) {
    const rows = dataOrThrow(
      await fetchInChunks<PersonProfile>(missing, (slice) =>
        backendClient.from("profiles").select("id,full_name,email,avatar").in("id", slice),
      ),
    );
    for (const row of rows) profileCache.set(row.id, row);
  }
  return new Map(userIds.flatMap((id) => (profileCache.has(id) ? [[id, profileCache.get(id)!] as const] : [])));
}

/** The first image attachment of each task, as a link valid for an hour. */
export async function loadCoverImages(taskIds: readonly string[]): Promise<Record<string, string>> {
  if (taskIds.length === 0) return {};
  const rows = dataOrThrow(
    await fetchInChunks<{ task_id: string; storage_path: string; content_type: string | null }>(taskIds, (slice) =>
      backendClient
        .from("task_attachments")
        .select("task_id,storage_path,content_type,created_at")
        .in("task_id", slice)
        .is("deleted_at", null)
        .like("content_type", "image/%")
        .order("created_at"),
    ),
  );
  const firstOf = new Map<string, string>();
  for (const row of rows) if (!firstOf.has(row.task_id)) firstOf.set(row.task_id, row.storage_path);
  const covers: Record<string, string> = {};
  for (const [taskId, path] of firstOf) {
    const { data } = await backendClient.storage.from("task-attachments").createSignedUrl(path, COVER_LINK_SECONDS);
    // A cover that cannot be signed is left out; the card shows without it.
    if (data?.signedUrl) covers[taskId] = data.signedUrl;
  }
  return covers;
}

/** Some tasks with their lists, 200 at a time; archived ones are left out. */
export async function loadBoardTasksByIds(taskIds: readonly string[]): Promise<BoardTask[]> {
  if (taskIds.length === 0) return [];
  const rows = dataOrThrow(
    await fetchInChunks<JoinedTaskRow>(taskIds, (slice) =>
      backendClient
        .from("tasks")
        .select(TASK_SELECT)
        .in("id", slice)
        .is("archived_at", null)
        .returns<JoinedTaskRow[]>(),
    ),
  );
  return rows.map(boardTaskOf);
}
