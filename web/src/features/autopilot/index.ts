// Autopilot: the person's own switch and rules of what the autonomy
// scheduler may do for them on a project, and the views that set them.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export { AUTOPILOT_CHANGED_EVENT } from "./api/autopilotApi";
export { AutopilotPermissions } from "./components/AutopilotPermissions";
// The dialog loads when first opened.
export const AutopilotSettingsDialog = preloadableLazy(() =>
  import("./components/AutopilotSettingsDialog").then((module) => module.AutopilotSettingsDialog),
);
export { ProjectAutonomySettings } from "./components/ProjectAutonomySettings";
export { SchedulerActivityLine } from "./components/SchedulerActivityLine";
export { useAutopilotSettings } from "./hooks/useAutopilotSettings";
export { useAutopilotStatus } from "./hooks/useAutopilotStatus";
export { useAutopilotSwitch } from "./hooks/useAutopilotSwitch";
export * from "./model/rules";
export { autopilotState, currentWorkWindow, type AutopilotSchedule, type AutopilotState } from "./model/workWindow";
export {
  createSchedulerActivity,
  schedulerActivity,
  type LeaseActivity,
  type LeaseResult,
  type SchedulerActivity,
  type SchedulerActivityStore,
} from "./model/schedulerActivity";
export { useSchedulerActivity } from "./hooks/useSchedulerActivity";
