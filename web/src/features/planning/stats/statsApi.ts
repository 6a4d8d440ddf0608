// The reads behind the statistics page, in one pass.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { loadAccountProjects, loadProfiles, type PersonProfile } from "@/features/board";
import type { ActivityEvent } from "@/features/tasks";
import type { StatsAgent, StatsTask, TaskStamp } from "./statsEngine";

export interface ActivityEntry extends ActivityEvent {
  project_id: string;
  task_id: string;
  projectName: string;
  taskName: string;
  actor: PersonProfile | null;
}

export interface MessageEntry {
  id: string;
  project_id: string;
  user_id: string | null;
  content: string;
  created_at: string;
  projectName: string;
  author: PersonProfile | null;
}

export interface StatsData {
  projects: { id: string; name: string }[];
  tasks: StatsTask[];
  stamps: TaskStamp[];
  agents: StatsAgent[];
  activity: ActivityEntry[];
  messages: MessageEntry[];
}

type MessageRow = Omit<MessageEntry, "projectName" | "author">;
type ActivityRow = Omit<ActivityEntry, "projectName" | "taskName" | "actor">;

async function memberProjectIds(userId: string, projectIds: readonly string[]): Promise<string[]> {
  const rows = dataOrThrow(
    await fetchInChunks<{ project_id: string }>(projectIds, (slice) =>
      backendClient.from("project_members").select("project_id").eq("user_id", userId).in("project_id", slice),
    ),
  );
  return rows.map((row) => row.project_id);
}

async function latestMessages(projectIds: readonly string[]): Promise<MessageRow[]> {
  if (projectIds.length === 0) return [];
  return dataOrThrow(
    await backendClient
      .from("project_messages")
      .select("id,project_id,user_id,content,created_at")
      .in("project_id", projectIds)
      .order("created_at", { ascending: false })
      .order("id", { ascending: false })
      .limit(8),
  );
}

async function latestActivity(projectIds: readonly string[]): Promise<ActivityRow[]> {
  return dataOrThrow(
    await backendClient
      .from("task_activity_events")
      .select("id,project_id,task_id,event_type,actor_user_id,before_data,after_data,created_at")
      .in("project_id", projectIds)
      .order("created_at", { ascending: false })
      .order("id", { ascending: false })
      .limit(12),
  );
}

async function taskStamps(projectIds: readonly string[]): Promise<TaskStamp[]> {
  return dataOrThrow(
    await fetchInChunks<TaskStamp>(projectIds, (slice) =>
      fetchAllPages<TaskStamp>((from, to) =>
        backendClient
          .from("tasks")
          .select("created_at,archived_at,classification")
          .in("project_id", slice)
          .order("id")
          .range(from, to),
      ),
    ),
  );
}

// Only what the figures read: the task's own columns and the ids of its people and agents.
const TASK_FIELDS =
  "id,project_id,name,status,progress,start_date,end_date,updated_at,agent_run_ms,git_branch,git_changed_files," +
  "git_additions,git_deletions,task_assignees(user_id),task_agent_assignees(agent_id)";

type TaskRow = Omit<StatsTask, "assignee_ids" | "agent_ids"> & {
  task_assignees: { user_id: string }[] | null;
  task_agent_assignees: { agent_id: string }[] | null;
};

async function openTasks(projectIds: readonly string[]): Promise<StatsTask[]> {
  const rows = dataOrThrow(
    await fetchInChunks<TaskRow>(projectIds, (slice) =>
      fetchAllPages<TaskRow>((from, to) =>
        backendClient
          .from("tasks")
          .select(TASK_FIELDS)
          .in("project_id", slice)
          .is("archived_at", null)
          .order("id")
          .range(from, to)
          .returns<TaskRow[]>(),
      ),
    ),
  );
  return rows.map(({ task_assignees, task_agent_assignees, ...task }) => ({
    ...task,
    updated_at: task.updated_at ?? "",
    assignee_ids: (task_assignees ?? []).map((entry) => entry.user_id),
    agent_ids: (task_agent_assignees ?? []).map((entry) => entry.agent_id),
  }));
}

async function accountAgents(accountId: string): Promise<StatsAgent[]> {
  return dataOrThrow(await backendClient.from("agents").select("id,name,avatar").eq("account_id", accountId));
}

async function taskNames(taskIds: readonly string[]): Promise<Map<string, string>> {
  const rows = dataOrThrow(
    await fetchInChunks<{ id: string; name: string }>([...new Set(taskIds)], (slice) =>
      backendClient.from("tasks").select("id,name").in("id", slice),
    ),
  );
  return new Map(rows.map((row) => [row.id, row.name]));
}

/** Everything the page's figures come from; any failed read rejects with its message. */
export async function loadStatsData(accountId: string, userId: string): Promise<StatsData> {
  const projectRows = await loadAccountProjects(accountId);
  const projects = projectRows.map((project) => ({ id: project.id, name: project.name }));
  if (projects.length === 0) return { projects, tasks: [], stamps: [], agents: [], activity: [], messages: [] };
  const ids = projects.map((project) => project.id);
  const [tasks, messages, activity, stamps, agents] = await Promise.all([
    openTasks(ids),
    memberProjectIds(userId, ids).then(latestMessages),
    latestActivity(ids),
    taskStamps(ids),
    accountAgents(accountId),
  ]);
  const [people, names] = await Promise.all([
    loadProfiles([
      ...messages.flatMap((message) => (message.user_id ? [message.user_id] : [])),
      ...activity.flatMap((event) => (event.actor_user_id ? [event.actor_user_id] : [])),
    ]),
    taskNames(activity.map((event) => event.task_id)),
  ]);
  const projectName = new Map(projects.map((project) => [project.id, project.name]));
  return {
    projects,
    tasks,
    stamps,
    agents,
    activity: activity.map((event) => ({
      ...event,
      projectName: projectName.get(event.project_id) ?? "",
      taskName: names.get(event.task_id) ?? "",
      actor: (event.actor_user_id && people.get(event.actor_user_id)) || null,
    })),
    messages: messages.map((message) => ({
      ...message,
      projectName: projectName.get(message.project_id) ?? "",
      author: (message.user_id && people.get(message.user_id)) || null,
    })),
  };
}
