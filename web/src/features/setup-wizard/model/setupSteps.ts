import { SETUP_FLAGS, setupFlagSet, type DesktopEnvStatus } from "@/features/environment";

export type SetupStepId = "git" | "docker" | "node" | "permissions" | "agents" | "summary";

export const LOG_LINES_KEPT = 41;

/** The wizard's steps for this status: Docker only with a Docker record, agents until once completed. */
export function setupSteps(status: DesktopEnvStatus, agentsSeen = setupFlagSet(SETUP_FLAGS.agentsSeen, true)) {
  const steps: SetupStepId[] = ["git"];
  if (status.docker) steps.push("docker");
  steps.push("node", "permissions");
  if (!agentsSeen) steps.push("agents");
  steps.push("summary");
  return steps;
}

/** The log with one more line, keeping the last ones only. */
export function appendLogLine(log: string[], line: string): string[] {
  return [...log.slice(-(LOG_LINES_KEPT - 1)), line];
}

export function canLeaveStep(step: SetupStepId, status: DesktopEnvStatus, busy: boolean): boolean {
  if (busy) return false;
  if (step === "node") return status.node.ready && status.node.preference !== null;
  return true;
}

/** The Continue button's text key. */
export function continueLabelKey(step: SetupStepId, status: DesktopEnvStatus, last: boolean): string {
  if (last) return "desktop.enterOffice";
  if (step === "git" && !status.git.installed) return "desktop.setupLater";
  if (step === "docker" && !status.docker?.running) return "desktop.setupLater";
  return "common.continue";
}
