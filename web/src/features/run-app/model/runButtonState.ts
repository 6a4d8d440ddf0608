import type { RunAppInput } from "../flows/runApp";
import { isRunPhaseMoving } from "./phases";
import { isRunSessionActive, isRunSessionBusy, type RunSession } from "./runAppStore";

/** The run input a task's button or menu entry offers: everything but the picker's own choices. */
export type RunButtonInput = Omit<RunAppInput, "command" | "skipPicker" | "checkoutOnly">;

/** What a run button does now: start its run, or bring back the folder's session going. */
export type RunButtonState = {
  folder: string;
  restoring: boolean;
  moving: boolean;
  labelKey: "workspace.runApp" | "workspace.runAppRestore";
};

/** Whether the folder's session is the one this button would start (the same verified commit, when it names one). */
function restores(session: RunSession | undefined, sourceCommit: string | null | undefined): boolean {
  if (!session || !isRunSessionActive(session)) return false;
  if (!sourceCommit) return true;
  const running = isRunSessionBusy(session) ? session.pending?.sourceCommit : session.sourceCommit;
  return running === sourceCommit;
}

export function runButtonState(sessions: readonly RunSession[], input: RunButtonInput): RunButtonState {
  const folder = (input.cwd ?? "").trim();
  const session = sessions.find((entry) => entry.cwd === folder);
  const restoring = restores(session, input.sourceCommit);
  const moving =
    restoring &&
    (isRunPhaseMoving(session?.snapshot?.phase) || session?.detecting === true || session?.previewing === true);
  return { folder, restoring, moving, labelKey: restoring ? "workspace.runAppRestore" : "workspace.runApp" };
}
