// The views of a project page and the paths that show them.

export type ProjectView = "project" | "analysis" | "plan" | "resources" | "kanban" | "gantt";

export const PROJECT_VIEWS: readonly ProjectView[] = ["project", "analysis", "plan", "resources", "kanban", "gantt"];

/** The dictionary key of each view's name in the view switcher. */
export const VIEW_LABEL_KEYS: Record<ProjectView, string> = {
  project: "projectPage.viewProject",
  analysis: "projectPage.viewAnalysis",
  plan: "projectPage.viewPlan",
  resources: "projectPage.viewResources",
  kanban: "projectPage.viewBoard",
  gantt: "projectPage.viewGantt",
};

const SUFFIX_OF_VIEW: Record<ProjectView, string> = {
  project: "/overview",
  analysis: "/analysis",
  plan: "/plan",
  resources: "/resources",
  kanban: "",
  gantt: "/gantt",
};

const DOCUMENT_VIEWS: ReadonlySet<ProjectView> = new Set(["project", "analysis", "plan", "resources"]);

/** The views without task filters. */
export function isDocumentView(view: ProjectView): boolean {
  return DOCUMENT_VIEWS.has(view);
}

export function projectPagePath(projectId: string, view: ProjectView = "kanban"): string {
  return "/projects/" + encodeURIComponent(projectId) + SUFFIX_OF_VIEW[view];
}

/** The page of the project's git tree. */
export function projectGitPath(projectId: string): string {
  return "/projects/" + encodeURIComponent(projectId) + "/git";
}

/** The anchor of a plan phase on the plan view, without its "#". */
export function planPhaseAnchor(phaseKey: string): string {
  return "plan-phase-" + encodeURIComponent(phaseKey);
}

/** Where a task opens from a list: its board in the desktop application, its Gantt page in a browser. */
export function taskLinkPath(projectId: string, taskId: string, desktop: boolean): string {
  return projectPagePath(projectId, desktop ? "kanban" : "gantt") + "?task=" + encodeURIComponent(taskId);
}

const PROJECT_PATH = /^\/projects\/[^/]+(\/overview|\/analysis|\/plan|\/resources|\/gantt)?\/?$/;

/** The view a path shows, or null for a path that is not a project view. */
export function viewOfPath(path: string): ProjectView | null {
  if (path === "/kanban") return "kanban";
  if (path === "/gantt") return "gantt";
  const match = PROJECT_PATH.exec(path);
  if (!match) return null;
  const suffix = match[1] ?? "";
  return (Object.keys(SUFFIX_OF_VIEW) as ProjectView[]).find((view) => SUFFIX_OF_VIEW[view] === suffix) ?? null;
}

const TASK_PARAMETERS = ["task", "comment", "requirement", "issue"];

/** The query a view switch keeps: the task parameters only between board and Gantt. */
export function queryForView(search: string, from: ProjectView, to: ProjectView): string {
  const params = new URLSearchParams(search);
  const taskViews = (view: ProjectView) => view === "kanban" || view === "gantt";
  if (from !== to && !(taskViews(from) && taskViews(to))) for (const name of TASK_PARAMETERS) params.delete(name);
  const text = params.toString();
  return text ? "?" + text : "";
}
