// The fourth and sixth workers: approved persona actions claimed for this
// computer. The backend carries out most kinds itself and the claim only
// tells this window to refresh; a delegation runs the task's agents here and
// writes the outcome back on the action.
import { agentErrorMessage } from "@/features/agents";
import { emitTasksChanged } from "@/features/tasks";
import type { RunOutcome } from "@/features/task-runs";
import { backendClient, callOfficeRpc, dataOrThrow } from "@/platform/backend";
import { updateHeldRow } from "../api/heldRow";
import { translate } from "@/platform/i18n/translator";
import { LEASE_HEARTBEAT_MS } from "../model/schedulerConstants";
import { postPhaseFailureComment, type PhaseFailure } from "../model/phaseFailure";
import { schedulerActivity } from "@/features/autopilot";
import { redactSecrets } from "../model/secretRedaction";
import type { WorkerContext } from "../model/workerPass";
import { abortTaskAgent, runAutonomousTask, type AutonomousProject, type AutonomousRun } from "./autonomousRun";

export type AutonomyClaimName = "office_autonomy_claim" | "office_autonomy_claim_created_task";

export type AutonomyActionClaim = {
  id: string;
  claim_token: string;
  project_id: string | null;
  status: string;
  run_status: string | null;
  execution: string | null;
  action: { type?: string; taskId?: string; instruction?: string };
};

type RunColumn = "status" | "run_status";
type ActionOutcome = { state: "completed" | "failed"; result: string };

export type AutonomyActionServices = {
  rpc: <T>(name: string, args: Record<string, unknown>) => Promise<T>;
  project: (accountId: string, projectId: string) => Promise<AutonomousProject>;
  /** The conditional update of the running action; false when no row matched (taken over or closed). */
  update: (claim: AutonomyActionClaim, column: RunColumn, values: Record<string, unknown>) => Promise<boolean>;
  runTask: (run: AutonomousRun) => Promise<RunOutcome>;
  abortTask: (projectId: string, taskId: string) => Promise<void>;
  comment: (failure: PhaseFailure) => Promise<void>;
  tasksChanged: (projectId: string) => void;
};

async function readProject(accountId: string, projectId: string): Promise<AutonomousProject> {
  return dataOrThrow<AutonomousProject>(
    await backendClient.from("projects").select("*").eq("id", projectId).eq("account_id", accountId).single(),
  );
}

function updateRunningAction(claim: AutonomyActionClaim, column: RunColumn, values: Record<string, unknown>) {
  return updateHeldRow(
    { table: "office_autonomy_actions", id: claim.id, token: claim.claim_token, stateColumn: column },
    values,
  );
}

const LIVE: AutonomyActionServices = {
  rpc: callOfficeRpc,
  project: readProject,
  update: updateRunningAction,
  runTask: (run) => runAutonomousTask(run),
  abortTask: abortTaskAgent,
  comment: postPhaseFailureComment,
  tasksChanged: emitTasksChanged,
};

/** A created task's run lives in run_status; every other action's in status. */
export function runColumnOf(claim: Pick<AutonomyActionClaim, "execution">): RunColumn {
  return claim.execution === "created_task" ? "run_status" : "status";
}

function outcomeOf(outcome: RunOutcome): ActionOutcome {
  return outcome === "done"
    ? { state: "completed", result: translate("autonomy.actionDone") }
    : { state: "failed", result: translate("autonomy.actionNotDone") };
}

async function runDelegation(
  context: WorkerContext,
  claim: AutonomyActionClaim,
  projectId: string,
  taskId: string,
  services: AutonomyActionServices,
): Promise<string | null> {
  const column = runColumnOf(claim);
  const stopRun = () => void services.abortTask(projectId, taskId).catch(() => undefined);
  context.signal.addEventListener("abort", stopRun, { once: true });
  // The claimed time is the server's; a lost claim only stops the run here.
  const keepAlive = setInterval(() => {
    services
      .update(claim, column, { claimed_at: new Date().toISOString() })
      .then((alive) => alive || stopRun(), stopRun);
  }, LEASE_HEARTBEAT_MS);
  try {
    let outcome: ActionOutcome;
    try {
      context.signal.throwIfAborted();
      const project = await services.project(context.accountId, projectId);
      context.signal.throwIfAborted();
      outcome = outcomeOf(
        await services.runTask({
          project,
          accountId: context.accountId,
          userId: context.userId,
          taskId,
          message: claim.action.instruction ?? "",
          signal: context.signal,
        }),
      );
    } catch (failure) {
      const text = redactSecrets(agentErrorMessage(failure, translate("autonomy.actionInterrupted")));
      await services.update(claim, column, { [column]: "failed", result: text });
      if (!context.signal.aborted) {
        await services.comment({
          accountId: context.accountId,
          projectId,
          taskId,
          agentId: null,
          phase: translate("autonomy.autonomousPhase"),
          error: failure,
        });
      }
      return text;
    }
    await services.update(claim, column, { [column]: outcome.state, result: outcome.result });
    return outcome.state === "failed" ? outcome.result : null;
  } finally {
    clearInterval(keepAlive);
    context.signal.removeEventListener("abort", stopRun);
  }
}

/** Claims one approved action through the named claim; true when one was claimed, run or only noticed. */
export async function runAutonomyActionClaim(
  context: WorkerContext,
  claimName: AutonomyClaimName,
  services: AutonomyActionServices = LIVE,
): Promise<boolean> {
  context.signal.throwIfAborted();
  const claim = await services.rpc<AutonomyActionClaim | null>(claimName, { p_account_id: context.accountId });
  if (!claim) return false;
  const projectId = claim.project_id;
  const taskId = claim.action?.taskId;
  try {
    const running = claim[runColumnOf(claim)] === "running";
    if (running && claim.action?.type === "delegate" && projectId && taskId) {
      const ended = schedulerActivity.leaseClaimed(`autonomy-action:${claim.id}:${claim.claim_token}`, projectId);
      let failureText: string | null = "";
      try {
        failureText = await runDelegation(context, claim, projectId, taskId, services);
      } finally {
        ended(failureText === "" ? translate("autonomy.actionInterrupted") : failureText);
      }
    }
  } finally {
    if (projectId) services.tasksChanged(projectId);
  }
  return true;
}
