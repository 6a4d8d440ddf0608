// The first worker: one action of an approved project plan per tick, handed
// out by the backend as a plan lease. The planner agent assigns a plan
// task's executor and reviewer or verifies a finished phase; the plan's
// feature branch is prepared or receives a verified task. Nothing is ever
// merged into the main line: that last merge stays with a person.
import {
  abortAgentSession,
  agentErrorMessage,
  loadAccountAgents,
  loadAgentCatalog,
  loadAgentUserModels,
  requireModelInCatalog,
  resolveAgentModel,
  type AccountAgent,
  type AgentCatalog,
  type ModelChoice,
} from "@/features/agents";
import {
  gitPrepareTaskBranch,
  gitSnapshot,
  loadGitTreeSnapshot,
  mergeGitBranches,
  preparePlanReleaseChangelog,
  recordTaskGitLink,
  recordTaskGitMerge,
  resolveProjectGitIdentity,
  taskBranchName,
  type GitSnapshot,
  type GitTreeSnapshot,
  type GitUser,
  type MergeOptions,
  type MergeOutcome,
  type PrepareTaskBranchOptions,
  type PreparedTaskBranch,
  type TaskGitLink,
  type TaskGitMerge,
} from "@/features/git";
import { PROJECT_PLAN_CHANGED_EVENT } from "@/features/project-plan";
import { emitTasksChanged } from "@/features/tasks";
import { backendClient, callOfficeRpc, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { listAvailableProjectIds } from "../model/autonomyTick";
import { redactSecrets } from "../model/secretRedaction";
import { createVerificationObserver, type Observation } from "../model/verificationObserver";
import { holdWorkLease } from "../model/workLease";
import { parseWorkerAnswer, runAgentTurnText, type WorkerTurn } from "../model/workerTurn";
import type { WorkerContext } from "../model/workerPass";
import { LIVE_RUN_SERVICES } from "./autonomousRun";
import { PHASE_CHECKPOINT_INSTRUCTIONS, PLAN_ASSIGNMENT_INSTRUCTIONS } from "./planInstructions";
import {
  assertPlanMergeTarget,
  batchesOf,
  checkBatchReport,
  phaseCriteriaWithOverrides,
  phaseReportSchema,
  planAssignmentSchema,
  relatedPhases,
  requirementsFor,
  validatePhaseReport,
  type HumanOverride,
  type PhaseCheck,
  type PlanDocument,
  type PlanPhase,
} from "./planRules";

export const AUTOPILOT_CHANGED_EVENT = "plinthwick-autopilot-changed";
const NOTICE_KINDS = ["materialized", "ready", "completed"];

export type PlanTask = {
  id: string;
  name?: string | null;
  git_branch?: string | null;
  git_base_branch?: string | null;
  git_base_commit?: string | null;
  git_head_commit?: string | null;
  [field: string]: unknown;
};

export type PlanClaim = {
  kind?: string | null;
  token: string;
  plan: {
    id: string;
    project_id: string;
    planner_agent_id: string | null;
    root_task_id: string | null;
    document: PlanDocument;
  };
  project: {
    id: string;
    git_enabled: boolean | null;
    git_conventions_enabled: boolean | null;
    git_primary_branch: string | null;
    release_enabled: boolean | null;
    changelog_enabled: boolean | null;
  };
  action: {
    kind: string;
    task?: PlanTask | null;
    phase?: PlanPhase | null;
    rootTask?: PlanTask | null;
    humanOverrides?: HumanOverride[] | null;
  } | null;
};

export type PlanServices = {
  rpc: <T>(name: string, args: Record<string, unknown>) => Promise<T>;
  projectIds: (userId: string) => Promise<string[]>;
  localPath: (userId: string, projectId: string) => string | null;
  gitUser: (userId: string, projectId: string) => Promise<GitUser>;
  readTask: (taskId: string) => Promise<PlanTask | null>;
  agents: (accountId: string) => Promise<AccountAgent[]>;
  userModels: (agents: readonly { id: string }[], userId: string) => Promise<Record<string, ModelChoice>>;
  catalog: () => Promise<AgentCatalog>;
  prepareBranch: (
    cwd: string,
    branch: string,
    base: string | null,
    taskId: string,
    requireExisting: boolean,
    headCommit: string | null,
    options: PrepareTaskBranchOptions,
  ) => Promise<PreparedTaskBranch>;
  snapshot: (cwd: string) => Promise<GitSnapshot>;
  tree: (cwd: string) => Promise<GitTreeSnapshot>;
  merge: (cwd: string, source: string, target: string, options: MergeOptions) => Promise<MergeOutcome>;
  prepareChangelog: (cwd: string, branch: string, target: string, head: string, gitUser: GitUser) => Promise<string>;
  recordLink: (link: TaskGitLink) => Promise<unknown>;
  recordMerge: (merge: TaskGitMerge) => Promise<void>;
  turn: (turn: WorkerTurn) => Promise<string>;
  abortSession: (sessionKey: string) => Promise<void>;
  tasksChanged: (projectId: string) => void;
  announce: (event: string, projectId: string) => void;
};

async function readPlanGitUser(userId: string, projectId: string): Promise<GitUser> {
  const profile = dataOrThrow<{ email: string | null; full_name: string | null }>(
    await backendClient.from("profiles").select("email, full_name").eq("id", userId).single(),
  );
  return resolveProjectGitIdentity(projectId, { id: userId, ...profile }, { id: userId, email: profile.email });
}

async function readPlanTask(taskId: string): Promise<PlanTask | null> {
  return dataOrThrow<PlanTask | null>(await backendClient.from("tasks").select("*").eq("id", taskId).maybeSingle());
}

const LIVE: PlanServices = {
  rpc: callOfficeRpc,
  projectIds: listAvailableProjectIds,
  localPath: LIVE_RUN_SERVICES.localPath,
  gitUser: readPlanGitUser,
  readTask: readPlanTask,
  agents: loadAccountAgents,
  userModels: loadAgentUserModels,
  catalog: loadAgentCatalog,
  prepareBranch: (cwd, branch, base, taskId, requireExisting, headCommit, options) =>
    gitPrepareTaskBranch(cwd, branch, base, taskId, true, requireExisting, headCommit, options),
  snapshot: gitSnapshot,
  tree: (cwd) => loadGitTreeSnapshot(cwd, { fetchRemote: true }),
  merge: mergeGitBranches,
  prepareChangelog: preparePlanReleaseChangelog,
  recordLink: recordTaskGitLink,
  recordMerge: recordTaskGitMerge,
  turn: (turn) => runAgentTurnText(turn),
  abortSession: abortAgentSession,
  tasksChanged: emitTasksChanged,
  announce: (event, projectId) => window.dispatchEvent(new CustomEvent(event, { detail: { projectId } })),
};

type Step = { context: WorkerContext; claim: PlanClaim; signal: AbortSignal; services: PlanServices };

function fail(key: string): never {
  throw new Error(translate(key));
}

const sessionKeyOf = (claim: PlanClaim) => `plan-verification:${claim.plan.id}:${claim.token}`;

function requirePlanFolder({ context, claim, services }: Step): string {
  return services.localPath(context.userId, claim.plan.project_id)?.trim() || fail("autonomy.planFolderRequired");
}

function isBranchReady(prepared: PreparedTaskBranch, branch: string): boolean {
  return Boolean(prepared.worktreePath) && prepared.branch === branch && !prepared.dependencyConflict;
}

function isCleanAt(snapshot: GitSnapshot, head: string | null | undefined): boolean {
  return !snapshot.error && snapshot.files.length === 0 && Boolean(snapshot.head) && snapshot.head === head;
}

// Agents and models ---------------------------------------------------------------

type UsableAgent = { agent: AccountAgent; model: ModelChoice };

async function usableAgents(step: Step): Promise<{ agents: AccountAgent[]; usable: UsableAgent[] }> {
  const { context, services } = step;
  const [agents, catalog] = await Promise.all([services.agents(context.accountId), services.catalog()]);
  const bindings = await services.userModels(agents, context.userId);
  const usable = agents.flatMap((agent) => {
    if (agent.is_tobbin) return [];
    const own = { provider: agent.provider ?? undefined, model: agent.model ?? undefined };
    const resolution = requireModelInCatalog(resolveAgentModel(own, bindings[agent.id], catalog), catalog);
    return resolution.ok ? [{ agent, model: resolution.model }] : [];
  });
  return { agents, usable };
}

function plannerTurn(
  step: Step,
  planner: UsableAgent,
  mode: "ask" | "agent",
): Omit<WorkerTurn, "instructions" | "schema" | "data"> {
  return {
    sessionKey: sessionKeyOf(step.claim),
    runtime: { ...planner.model, agentId: planner.agent.id, capabilityProfile: null, qualityReview: null },
    accountId: step.context.accountId,
    projectId: step.claim.plan.project_id,
    mode,
  };
}

// Actions ---------------------------------------------------------------------------

async function assignPlanTask(step: Step): Promise<unknown> {
  const { claim, services } = step;
  const { usable } = await usableAgents(step);
  const planner = usable.find((entry) => entry.agent.id === claim.plan.planner_agent_id);
  if (!planner) fail("autonomy.planPlannerModelRequired");
  const phase = claim.action?.phase;
  const answer = await services.turn({
    ...plannerTurn(step, planner, "ask"),
    instructions: PLAN_ASSIGNMENT_INSTRUCTIONS,
    schema: planAssignmentSchema,
    data: {
      task: claim.action?.task ?? null,
      phase: { goal: phase?.goal ?? "", acceptanceCriteria: phase?.acceptanceCriteria ?? [] },
      agents: usable.map(({ agent }) => ({
        id: agent.id,
        name: agent.name,
        skills: (agent.skills ?? []).map((skill) => ({ name: skill.name, description: skill.description })),
      })),
    },
  });
  const assignment = parseWorkerAnswer(answer, planAssignmentSchema);
  const usableIds = new Set(usable.map(({ agent }) => agent.id));
  if (!usableIds.has(assignment.executorAgentId) || !usableIds.has(assignment.reviewerAgentId)) {
    fail("autonomy.planAssignmentInvalid");
  }
  return assignment;
}

function actionTask(step: Step): PlanTask {
  return step.claim.action?.task ?? fail("tasks.missingContext");
}

async function preparePlanBranch(step: Step): Promise<null> {
  const { context, claim, services } = step;
  const folder = requirePlanFolder(step);
  const gitUser = await services.gitUser(context.userId, claim.plan.project_id);
  const task = actionTask(step);
  const branch = taskBranchName(task.id, task.name ?? "", claim.project.git_conventions_enabled === true);
  const prepared = await services.prepareBranch(
    folder,
    branch,
    claim.project.git_primary_branch || null,
    task.id,
    false,
    null,
    {
      gitUser,
      allowConflictResolution: false,
    },
  );
  if (!isBranchReady(prepared, branch)) fail("autonomy.planBranchUnavailable");
  const snapshot = await services.snapshot(prepared.worktreePath);
  if (!isCleanAt(snapshot, prepared.baseCommit ?? prepared.initialEmptyHead)) fail("autonomy.planBranchNotClean");
  await services.recordLink({
    accountId: context.accountId,
    taskId: task.id,
    branch,
    baseBranch: prepared.baseBranch,
    baseCommit: prepared.baseCommit,
    headCommit: snapshot.head ?? null,
  });
  return null;
}

async function integratePlanTask(step: Step): Promise<null> {
  const { context, claim, signal, services } = step;
  if (claim.project.git_enabled !== true) return null;
  const folder = requirePlanFolder(step);
  const gitUser = await services.gitUser(context.userId, claim.plan.project_id);
  const task = actionTask(step);
  const rootTask = claim.plan.root_task_id ? await services.readTask(claim.plan.root_task_id) : null;
  const tree = await services.tree(folder);
  const target = assertPlanMergeTarget(task, rootTask, claim.project.git_primary_branch, tree.defaultBranch);
  const source = task.git_branch ?? "";
  const taskHead = task.git_head_commit || fail("autonomy.planTaskCommitMissing");
  const options = { gitUser, allowConflictResolution: false };
  const taskTree = await services.prepareBranch(folder, source, target, task.id, true, taskHead, options);
  if (!isBranchReady(taskTree, source)) fail("autonomy.planTaskWorktreeUnavailable");
  if (!isCleanAt(await services.snapshot(taskTree.worktreePath), taskHead)) fail("autonomy.planTaskWorktreeMismatch");
  signal.throwIfAborted();
  const root = rootTask!;
  const rootHead = root.git_head_commit || fail("autonomy.planRootCommitMissing");
  const merged = await services.merge(folder, source, target, {
    deleteSource: false,
    isolated: true,
    gitUser,
    expectedHeads: { source: taskHead, target: rootHead },
  });
  const rootTree = await services.prepareBranch(
    folder,
    target,
    root.git_base_branch ?? null,
    root.id,
    true,
    null,
    options,
  );
  if (!isBranchReady(rootTree, target)) fail("autonomy.planRootWorktreeUnavailable");
  const newHead = merged.mergeResult.targetCommit;
  if (!isCleanAt(await services.snapshot(rootTree.worktreePath), newHead)) fail("autonomy.planRootNotClean");
  await services.recordLink({
    accountId: context.accountId,
    taskId: root.id,
    branch: target,
    baseBranch: root.git_base_branch ?? null,
    baseCommit: root.git_base_commit ?? null,
    headCommit: newHead,
  });
  await services.recordMerge({
    accountId: context.accountId,
    taskId: task.id,
    branch: source,
    headCommit: taskHead,
    mergeResult: merged.mergeResult,
    finalize: true,
  });
  return null;
}

type CheckpointResult = { summary: string; checks: PhaseCheck[]; commands: []; observations: Observation[] };

/** The planner verifies the phase's criteria, twelve at a time, each verdict backed by what it really ran. */
export async function runPhaseCheckpoint(step: Step, cwd: string): Promise<CheckpointResult> {
  const { claim, signal, services } = step;
  const document = claim.plan.document ?? {};
  const phase = claim.action?.phase ?? fail("autonomy.planPhaseCriteria");
  const overrides = claim.action?.humanOverrides ?? [];
  const criteria = phaseCriteriaWithOverrides(document, phase, overrides);
  const { agents, usable } = await usableAgents(step);
  const plannerRow = agents.find((agent) => agent.id === claim.plan.planner_agent_id);
  if (!plannerRow || plannerRow.is_tobbin) fail("autonomy.planPlannerUnavailable");
  const planner = usable.find((entry) => entry.agent.id === plannerRow.id) ?? fail("autonomy.planPlannerModelMissing");
  const checks: PhaseCheck[] = [];
  const summaries: string[] = [];
  const observations: Observation[] = [];
  for (const batch of batchesOf(criteria)) {
    signal.throwIfAborted();
    const observer = createVerificationObserver();
    const inBatch = new Set(batch);
    const answer = await services.turn({
      ...plannerTurn(step, planner, "agent"),
      instructions: PHASE_CHECKPOINT_INSTRUCTIONS,
      schema: phaseReportSchema,
      data: {
        objective: document.objective ?? "",
        deadline: document.deadline ?? null,
        technicalSetup: document.technicalSetup ?? null,
        phase: { title: phase.title ?? "", goal: phase.goal ?? "" },
        criteria: batch,
        requirements: requirementsFor(document, batch),
        humanOverrides: overrides.filter((override) =>
          (override.criteria ?? []).some((criterion) => typeof criterion === "string" && inBatch.has(criterion)),
        ),
        relatedPhases: relatedPhases(document, batch),
        commands: [],
      },
      workspace: { cwd },
      onEvent: observer.record,
    });
    const report = parseWorkerAnswer(answer, phaseReportSchema);
    checkBatchReport(report, batch, observer.observations);
    checks.push(...report.checks);
    summaries.push(report.summary);
    observations.push(...observer.observations);
  }
  const report = validatePhaseReport(
    { summary: summaries.join(" ").slice(0, 2000), checks },
    phase,
    document,
    overrides,
  );
  return { ...report, commands: [], observations };
}

function isLastPhase(document: PlanDocument, phase: PlanPhase | null | undefined): boolean {
  const phases = document.phases ?? [];
  return Boolean(phase) && phases[phases.length - 1]?.key === phase?.key;
}

async function verifyPlanPhase(step: Step): Promise<unknown> {
  const { context, claim, signal, services } = step;
  const folder = requirePlanFolder(step);
  const git = claim.project.git_enabled === true;
  const root = claim.action?.rootTask ?? null;
  const formerHead = root?.git_head_commit ?? null;
  let expectedHead = formerHead;
  let cwd = folder;
  if (git) {
    const branch = root?.git_branch ?? "";
    const gitUser = await services.gitUser(context.userId, claim.plan.project_id);
    const prepared = root
      ? await services.prepareBranch(folder, branch, root.git_base_branch ?? null, root.id, true, null, {
          gitUser,
          allowConflictResolution: false,
        })
      : null;
    if (!prepared || !isBranchReady(prepared, branch)) fail("autonomy.planFeatureWorktreeUnavailable");
    const changelog = claim.project.release_enabled === true && claim.project.changelog_enabled === true;
    if (changelog && isLastPhase(claim.plan.document ?? {}, claim.action?.phase)) {
      if (!formerHead || !root?.git_base_branch || !branch) fail("autonomy.planChangelogRefsMissing");
      expectedHead = await services.prepareChangelog(folder, branch, root.git_base_branch, formerHead, gitUser);
    }
    cwd = prepared.worktreePath;
    if (!isCleanAt(await services.snapshot(cwd), expectedHead)) fail("autonomy.planFeatureDirty");
  }
  const result = await runPhaseCheckpoint(step, cwd);
  signal.throwIfAborted();
  if (git && !isCleanAt(await services.snapshot(cwd), expectedHead)) fail("autonomy.planChangedDuringCheck");
  if (!git) return result;
  return {
    ...result,
    verifiedHead: expectedHead,
    ...(expectedHead !== formerHead ? { changelogBaseHead: formerHead } : {}),
  };
}

function carryOut(step: Step): Promise<unknown> {
  switch (step.claim.action?.kind) {
    case "assign_task":
      return assignPlanTask(step);
    case "prepare_branch":
      return preparePlanBranch(step);
    case "integrate_task":
      return integratePlanTask(step);
    default:
      return verifyPlanPhase(step);
  }
}

// The step --------------------------------------------------------------------------

function projectIdOf(claim: PlanClaim): string {
  return claim.plan?.project_id ?? claim.project?.id;
}

function announcePlanChanged(services: PlanServices, projectId: string): void {
  services.tasksChanged(projectId);
  services.announce(PROJECT_PLAN_CHANGED_EVENT, projectId);
}

/**
 * Claims one plan action and carries it out: true when it was done and its
 * finish accepted, or when the claim was only a notice that the backend
 * moved the plan on by itself; false when there was nothing to claim or the
 * finish was refused.
 */
export async function runProjectPlanStep(context: WorkerContext, services: PlanServices = LIVE): Promise<boolean> {
  context.signal.throwIfAborted();
  const projectIds = await services.projectIds(context.userId);
  let notice: PlanClaim | null = null;
  let accepted = false;
  const claimed = await holdWorkLease<PlanClaim>(
    context.signal,
    {
      claim: async () => {
        const claim = await services.rpc<PlanClaim | null>("claim_project_plan", {
          p_account_id: context.accountId,
          p_project_ids: projectIds,
        });
        if (claim && NOTICE_KINDS.includes(claim.kind ?? "")) {
          notice = claim;
          return null;
        }
        return claim;
      },
      sessionKey: sessionKeyOf,
      heartbeat: (claim) =>
        services.rpc<boolean>("heartbeat_project_plan", { p_plan_id: claim.plan.id, p_token: claim.token }),
      lostText: translate("autonomy.planLeaseLost"),
      work: async (claim, signal) => {
        let report: unknown = null;
        let error: string | null = null;
        try {
          report = (await carryOut({ context, claim, signal, services })) ?? null;
        } catch (failure) {
          if (signal.aborted) throw failure;
          // Members read the plan's error; a provider's failure may quote a credential.
          error = redactSecrets(agentErrorMessage(failure, translate("autonomy.noErrorDetails")));
        }
        signal.throwIfAborted();
        accepted = await services.rpc<boolean>("finish_project_plan_action", {
          p_plan_id: claim.plan.id,
          p_token: claim.token,
          p_report: error ? null : report,
          p_error: error,
        });
        if (accepted) announcePlanChanged(services, projectIdOf(claim));
        return error;
      },
      projectIdOf,
    },
    services,
  );
  const noticed = notice as PlanClaim | null;
  if (noticed) {
    const projectId = projectIdOf(noticed);
    announcePlanChanged(services, projectId);
    if (noticed.kind === "completed") services.announce(AUTOPILOT_CHANGED_EVENT, projectId);
    return true;
  }
  return claimed && accepted;
}
