import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  common: {
    saved: "Saved",
  },
  gantt: {
    summary: "Summary",
    phases: "Phases",
    detailLevel: "Detail",
    portfolioTitle: "Projects",
    list: "Tasks",
    agentTime: "Agent time:",
    loading: "Loading the Gantt…",
    empty: "No activities yet: create one to see it on the timeline.",
    emptyProject: "This project has no activities.",
    undoSuccess: "Action undone",
    undoFailed: "Could not undo the action",
    redoSuccess: "Action redone",
    redoFailed: "Could not redo the action",
    dragReorder: "Drag to reorder",
    expand: "Expand",
    collapse: "Collapse",
    addSubtask: "Add subtask",
    archiveTask: "Archive activity",
    days: "Days",
    weeks: "Weeks",
    months: "Months",
    viewMode: "Timeline scale",
    listTitle: "Activities",
    timeline: "Project timeline",
  },
  tasks: {
    noneToShow: "No tasks to show.",
    saveErrorShort: "Save error",
    activityCreated: "Activity created",
    subtaskCreated: "Subtask created",
    ganttArchived: "Activity archived",
    ganttArchivedWithChildren: "Activity archived with {{count}} subtasks",
    ganttDeleted: "Activity deleted",
    ganttDeletedWithChildren: "Activity deleted with {{count}} subtasks",
  },
};
