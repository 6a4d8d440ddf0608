// The portfolio's reads and its one write: the account's projects in the user's order, their tasks and the people on them.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { loadAccountProjects, loadProfiles, loadProjectsTasks, type BoardTask } from "@/features/board";
import { orderProjects, type PortfolioProject } from "../model/portfolio";

export interface PortfolioPersonInfo {
  name: string;
  avatar: string | null;
}

export interface PortfolioData {
  projects: PortfolioProject[];
  tasks: BoardTask[];
  people: Map<string, PortfolioPersonInfo>;
  agents: Map<string, PortfolioPersonInfo>;
}

type SortRow = { project_id: string; sort_order: number | null };

async function userProjectOrder(userId: string): Promise<Map<string, number>> {
  const rows = dataOrThrow(
    await fetchAllPages<SortRow>((from, to) =>
      backendClient
        .from("user_project_sort")
        .select("project_id,sort_order")
        .eq("user_id", userId)
        .order("project_id")
        .range(from, to),
    ),
  );
  return new Map(
    rows.flatMap((row) => (typeof row.sort_order === "number" ? [[row.project_id, row.sort_order] as const] : [])),
  );
}

export async function loadPortfolio(accountId: string, userId: string): Promise<PortfolioData> {
  const [projects, order] = await Promise.all([loadAccountProjects(accountId), userProjectOrder(userId)]);
  const ordered = orderProjects(
    projects.map((project) => ({ id: project.id, name: project.name, updated_at: project.updated_at })),
    order,
  );
  const tasks = await loadProjectsTasks(ordered.map((project) => project.id));
  return { projects: ordered, tasks, people: new Map(), agents: new Map() };
}

/** The names and avatars of the people and agents on the tasks, read once the chart is drawn. */
export async function loadPortfolioPeople(
  tasks: readonly BoardTask[],
): Promise<Pick<PortfolioData, "people" | "agents">> {
  const personIds = [...new Set(tasks.flatMap((task) => task.assignee_ids))];
  const agentIds = [...new Set(tasks.flatMap((task) => task.agent_ids))];
  const [profiles, agentRows] = await Promise.all([
    loadProfiles(personIds),
    agentIds.length
      ? dataOrThrow(
          await fetchInChunks<{ id: string; name: string; avatar: string | null }>(agentIds, (slice) =>
            backendClient.from("agents").select("id,name,avatar").in("id", slice),
          ),
        )
      : [],
  ]);
  const people = new Map(
    [...profiles].map(([id, profile]) => [
      id,
      { name: profile.full_name || profile.email || "", avatar: profile.avatar },
    ]),
  );
  const agents = new Map(agentRows.map((agent) => [agent.id, { name: agent.name, avatar: agent.avatar }]));
  return { people, agents };
}

/** Stores the order shown: every project at its index. */
export async function saveProjectOrder(userId: string, projectIds: readonly string[]): Promise<void> {
  const rows = projectIds.map((projectId, index) => ({ user_id: userId, project_id: projectId, sort_order: index }));
  dataOrThrow(await backendClient.from("user_project_sort").upsert(rows, { onConflict: "user_id,project_id" }));
}
