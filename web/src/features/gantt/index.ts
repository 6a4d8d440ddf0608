// The Gantt task view of a project: its tasks as bars on a timeline, moved
// and resized by dragging, with undo and new activities.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
// The chart loads when first shown.
export const ProjectGanttPage = preloadableLazy(() =>
  import("./components/ProjectGanttPage").then((module) => module.ProjectGanttPage),
);
export { ganttViewMode } from "./settings";
// The portfolio of the account's projects, at "/gantt".
export const PortfolioGanttPage = preloadableLazy(() =>
  import("./components/PortfolioGanttPage").then((module) => module.PortfolioGanttPage),
);
export { addDays, daysBetween, endOfMonth, startOfMonth, startOfWeek } from "./model/days";
