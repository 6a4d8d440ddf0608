// The Gantt task view of a project: its tasks as bars on a timeline, moved
// and resized by dragging, with undo and new activities.
export { ProjectGanttPage } from "./components/ProjectGanttPage";
export { ganttViewMode } from "./settings";
