// Desktop runners: the computers of a team that take work for each other,
// their grants and the per-task pin of the runner that last worked on a task.
export * from "./model/device";
export * from "./model/runners";
export * from "./api/runners";
export * from "./model/candidates";
export * from "./model/runnerPicker";
export { useDesktopRunners, RUNNER_RECHECK_MS, type LiveRunner } from "./hooks/useDesktopRunners";
