import {
  CalendarDays,
  CheckSquare,
  ChartNoAxesColumn,
  House,
  KanbanSquare,
  Lightbulb,
  Users,
  type LucideIcon,
} from "lucide-react";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { RECENT_PROJECTS_LIMIT, recentProjects } from "../settings";

export type OverlaySize = "full" | "work" | "wide" | "panel";
export type WorkPath = "/kanban" | "/gantt";

export const WORK_VIEW_KEY = "plinthwick.global-work-view";
const PROJECT_PATH = /^\/projects\/([^/]+)(?:\/(overview|plan|analysis|resources|gantt))?\/?$/;

/** The project id and tab a path names, or null. */
export function projectOfPath(path: string): { id: string; tab: string | null } | null {
  const match = PROJECT_PATH.exec(path);
  return match ? { id: decodeURIComponent(match[1]), tab: match[2] ?? null } : null;
}

/** How the page overlay opens for a workspace path; null keeps the office in front. */
export function overlaySizeOfPath(path: string): OverlaySize | null {
  if (path === "/dashboard") return null;
  if (path === "/tobbin-activity") return "full";
  if (path === "/gantt" || path === "/kanban" || projectOfPath(path)) return "work";
  return "wide";
}

/** The remembered global work view, else the board in the desktop application and the Gantt chart in a browser. */
export function defaultWorkView(desktop: boolean): WorkPath {
  let remembered: string | null;
  try {
    remembered = window.localStorage.getItem(WORK_VIEW_KEY);
  } catch {
    remembered = null;
  }
  if (remembered === "kanban") return "/kanban";
  if (remembered === "gantt") return "/gantt";
  return desktop ? "/kanban" : "/gantt";
}

export function rememberWorkView(path: WorkPath): void {
  try {
    window.localStorage.setItem(WORK_VIEW_KEY, path === "/kanban" ? "kanban" : "gantt");
  } catch {
    // Only a preference: the default view serves when it cannot be stored.
  }
}

export type NavItem = { to: string; label: string; icon: LucideIcon };

export function workspaceNavItems(desktop: boolean, workPath: WorkPath | null): NavItem[] {
  return [
    { to: "/dashboard", label: "nav.home", icon: House },
    { to: workPath ?? defaultWorkView(desktop), label: "nav.ganttAndBoard", icon: KanbanSquare },
    { to: "/my-tasks", label: "nav.myTasks", icon: CheckSquare },
    { to: "/calendar", label: "calendar.heading", icon: CalendarDays },
    { to: "/stats", label: "nav.stats", icon: ChartNoAxesColumn },
    { to: "/ideas", label: "nav.ideas", icon: Lightbulb },
    { to: "/users", label: "nav.users", icon: Users },
  ];
}

/** Puts a project first in the user's recent projects, keeping the most recent twenty. */
export function recordRecentProject(projectId: string, userId: string): void {
  const id = projectId.trim();
  if (!id) return;
  const list = readPersistedSetting(recentProjects, userId);
  if (list[0] === id) return;
  const next = [id, ...list.filter((entry) => entry !== id)].slice(0, RECENT_PROJECTS_LIMIT);
  writePersistedSetting(recentProjects, next, userId);
}

const NARROW_PAGE_PREFIXES = ["/profile", "/account/settings"];
const NARROW_PAGES = ["/ideas", "/archive", "/dashboard"];

/** A page a narrow browser shows as it is. */
export function isNarrowPagePath(path: string): boolean {
  return (
    NARROW_PAGES.includes(path) ||
    NARROW_PAGE_PREFIXES.some((prefix) => path === prefix || path.startsWith(prefix + "/"))
  );
}

/** Where a narrow browser goes instead of a path it cannot show; null to stay. */
export function mobileRedirectPath(path: string, query: string): string | null {
  if (isNarrowPagePath(path)) return null;
  const params = new URLSearchParams(query);
  const project = projectOfPath(path);
  if (project && !params.has("project")) params.set("project", project.id);
  if (path === "/my-tasks") params.set("mine", "1");
  const rest = params.toString();
  return rest ? `/dashboard?${rest}` : "/dashboard";
}
