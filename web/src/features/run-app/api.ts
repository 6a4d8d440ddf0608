// The project run requests: to the agent host through the desktop bridge
// (the native command inside the application, "/__pi" in a browser).
import { callDualPath } from "@/platform/shell/bridge";

export type RunPhase = "starting" | "installing" | "running" | "stopping" | "exited" | "error";
export type RunLogEntry = { t: string; stream: "stdout" | "stderr" | "system"; text: string };

export type RunSnapshot = {
  cwd: string;
  running: boolean;
  phase: RunPhase;
  label?: string | null;
  command?: string | null;
  runCwd?: string | null;
  taskId?: string | null;
  error?: string | null;
  logs?: RunLogEntry[];
  /** The run this snapshot belongs to, and how far along it was: a later snapshot of it has a higher revision. */
  runId?: string | null;
  revision?: number;
};

export type RunCommand = { display: string };
export type RunDetection = { commands?: RunCommand[]; command?: RunCommand | null; error?: string | null };

export type StartRunOptions = {
  taskId?: string | null;
  forceRestart?: boolean;
  command?: string | null;
  previewReady?: boolean;
};

export function detectProjectRun(cwd: string): Promise<RunDetection> {
  return callDualPath<RunDetection>("detect_project_run", { cwd });
}

export function startProjectRun(cwd: string, options: StartRunOptions = {}): Promise<RunSnapshot> {
  return callDualPath<RunSnapshot>("start_project_run", {
    cwd,
    taskId: options.taskId ?? null,
    forceRestart: options.forceRestart === true,
    command: options.command ?? null,
    previewReady: options.previewReady === true,
  });
}

export function stopProjectRun(cwd: string): Promise<RunSnapshot> {
  return callDualPath<RunSnapshot>("stop_project_run", { cwd });
}

export function getProjectRun(cwd: string): Promise<RunSnapshot> {
  return callDualPath<RunSnapshot>("get_project_run", { cwd });
}
