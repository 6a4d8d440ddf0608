// The workspace's planning pages: statistics, calendar, my tasks and the archive, each loaded when first shown.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";

export const StatsPage = preloadableLazy(() => import("./stats/StatsPage").then((module) => module.StatsPage));
export const MyTasksPage = preloadableLazy(() => import("./my-tasks/MyTasksPage").then((module) => module.MyTasksPage));
export const ArchivePage = preloadableLazy(() => import("./archive/ArchivePage").then((module) => module.ArchivePage));
export const CalendarPage = preloadableLazy(() =>
  import("./calendar/CalendarPage").then((module) => module.CalendarPage),
);
