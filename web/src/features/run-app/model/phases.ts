import type { RunPhase } from "../api";
import type { RunSession } from "./runAppStore";

export type RunTone = "warning" | "success" | "secondary" | "destructive";

export const PHASE_TEXT_KEYS: Record<RunPhase, string> = {
  starting: "workspace.runAppStarting",
  installing: "workspace.runAppInstalling",
  running: "workspace.runAppRunning",
  stopping: "workspace.runAppStopping",
  exited: "workspace.runAppStopped",
  error: "workspace.runAppError",
};

export const PHASE_TONES: Record<RunPhase, RunTone> = {
  starting: "warning",
  installing: "warning",
  running: "success",
  stopping: "secondary",
  exited: "secondary",
  error: "destructive",
};

/** While these last, the run's own controls wait. */
export function isRunPhaseMoving(phase: RunPhase | undefined): boolean {
  return phase === "starting" || phase === "installing" || phase === "stopping";
}

/** The text of what the session is doing now. */
export function sessionStateKey(session: RunSession): string {
  if (session.detecting) return "workspace.runAppDetecting";
  if (session.previewing) return "workspace.runAppPreparingPreview";
  if (session.picking) return "workspace.runAppChooseCommand";
  return session.snapshot ? PHASE_TEXT_KEYS[session.snapshot.phase] : "workspace.runAppRunning";
}
