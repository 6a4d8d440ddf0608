// The persona's office jobs on this computer: due jobs fetched and run each
// tick, a job the chat has just created claimed at once, and the run of one
// job under its lease (context, agent call, answer check, completion).
import { agentErrorMessage, type AgentEvent } from "@/features/agents";
import { parseOfficeAnswer, type OfficeAnswer } from "@/features/agent-runs";
import { createTimingRecorder, invokeOfficeAi, type TimingRecorder } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { resolveAgentRuntime, type AgentRuntime } from "../model/personaRuntime";
import { AUTONOMY_ACTION_READY_EVENT } from "../model/schedulerConstants";
import { runOfficeAgentCall, type OfficeAgentCall } from "../api/officeAgentCall";
import { runProjectLearning } from "../workers/projectLearning";
import { createAnswerStream } from "./answerStream";
import { lastUsed, openAnswerChannel, openMemoryActivityWriter } from "./channels";
import { createLeaseKeeper } from "./leaseKeeper";

export const OFFICE_FAILURE_LIMIT = 1000;
const SOURCE_LIMIT = 200;
const MEMBER_LIMIT = 100;

export type OfficeJob = {
  id: string;
  account_id: string;
  user_id: string;
  project_id: string | null;
  lease_token: string;
  kind: string;
  payload: unknown;
};

type Knowledge = {
  projects?: { sourceId?: unknown }[];
  tasks?: { sourceId?: unknown }[];
  memories?: { sourceId?: unknown }[];
  archivedTasks?: { sourceId?: unknown }[];
  sources?: { id?: unknown }[];
  missions?: { id?: unknown }[];
  members?: { project_id?: unknown; user_id?: unknown }[];
};

type JobContext = { knowledge: Knowledge; instructions: string; sourceHashes: Record<string, string> };

/** What the runner needs from the world; tests hand in their own. */
export type OfficeJobServices = {
  officeAi<T>(request: Record<string, unknown> & { action: string }, signal?: AbortSignal): Promise<T>;
  agentCall(call: OfficeAgentCall, signal: AbortSignal, onEvent: (event: AgentEvent) => void): Promise<string>;
  selection(accountId: string): Promise<AgentRuntime>;
  learning(accountId: string, signal: AbortSignal): Promise<unknown>;
  timing(jobId: string, stage: string): TimingRecorder;
  answerChannel: typeof openAnswerChannel;
  memoryWriter: typeof openMemoryActivityWriter;
  leasePeriodMs?: number;
};

export const LIVE_OFFICE_SERVICES: OfficeJobServices = {
  officeAi: (request, signal) => invokeOfficeAi(request, signal),
  agentCall: (call, signal, onEvent) => runOfficeAgentCall(call, signal, onEvent),
  selection: (accountId) => resolveAgentRuntime(accountId),
  learning: (accountId, signal) => runProjectLearning(accountId, signal),
  timing: createTimingRecorder,
  answerChannel: openAnswerChannel,
  memoryWriter: openMemoryActivityWriter,
};

const texts = (values: unknown[]): string[] => values.filter((value): value is string => typeof value === "string");

/** The source ids a job's knowledge holds, as the memory activity reports them. */
export function knowledgeSourceIds(knowledge: Knowledge): string[] {
  const last = <T>(list: T[] | undefined, count: number) => (Array.isArray(list) ? list.slice(-count) : []);
  const ids = [
    ...texts(
      [knowledge.projects, knowledge.tasks, knowledge.memories, knowledge.archivedTasks].flatMap((list) =>
        last(list, SOURCE_LIMIT).map((entry) => entry?.sourceId),
      ),
    ).filter((id) => id.includes(":")),
    ...texts(last(knowledge.sources, SOURCE_LIMIT).map((entry) => entry?.id)),
    ...texts(last(knowledge.missions, SOURCE_LIMIT).map((entry) => entry?.id)).map((id) => `mission:${id}`),
    ...last(knowledge.members, MEMBER_LIMIT).flatMap((member) =>
      typeof member?.project_id === "string" && typeof member?.user_id === "string"
        ? [`project:${member.project_id}`, `person:${member.user_id}`]
        : [],
    ),
  ];
  return lastUsed(ids, SOURCE_LIMIT);
}

function allTexts(value: unknown, into: Set<string>): Set<string> {
  if (typeof value === "string") into.add(value);
  else if (Array.isArray(value)) value.forEach((item) => allTexts(item, into));
  else if (value && typeof value === "object") Object.values(value).forEach((item) => allTexts(item, into));
  return into;
}

/** The hashes of the sources the answer mentions, by their full key or by the part after its kind. */
export function mentionedSourceHashes(answer: unknown, hashes: Record<string, string>): Record<string, string> {
  const mentioned = allTexts(answer, new Set());
  return Object.fromEntries(
    Object.entries(hashes).filter(([key]) => {
      const colon = key.indexOf(":");
      return mentioned.has(key) || (colon >= 0 && mentioned.has(key.slice(colon + 1)));
    }),
  );
}

/**
 * Whether a stored answer may have become autonomy actions: background work
 * always, and any answer that proposes actions (a mission's look among them),
 * which the backend turns into Autopilot's actions as it stores the answer.
 */
function mayHaveMadeAutonomyActions(job: Pick<OfficeJob, "kind">, answer: OfficeAnswer): boolean {
  return job.kind === "autonomy" || answer.actions.length > 0;
}

const ticks = new Map<string, Promise<void>>();

/** One tick for the account: its due jobs run together, then the learning worker. One per account at a time. */
export function tickOfficeJobs(
  accountId: string,
  signal: AbortSignal,
  services: OfficeJobServices = LIVE_OFFICE_SERVICES,
): Promise<void> {
  const running = ticks.get(accountId);
  if (running) return running;
  const tick = (async () => {
    signal.throwIfAborted();
    const selection = await services.selection(accountId);
    const { jobs } = await services.officeAi<{ jobs: OfficeJob[] }>({ action: "tick", accountId }, signal);
    await Promise.allSettled((jobs ?? []).map((job) => runOfficeJob(job, signal, selection, null, services)));
    signal.throwIfAborted();
    await services.learning(accountId, signal);
  })().finally(() => ticks.delete(accountId));
  ticks.set(accountId, tick);
  return tick;
}

/** Claims the job the chat just created and runs what the claim hands out. */
export async function claimOfficeJob(
  accountId: string,
  jobId: string,
  selection: AgentRuntime,
  taskId: string | null,
  services: OfficeJobServices = LIVE_OFFICE_SERVICES,
): Promise<void> {
  const signal = new AbortController().signal;
  const timing = services.timing(jobId, "claim");
  const started = performance.now();
  let jobs: OfficeJob[];
  try {
    ({ jobs } = await services.officeAi<{ jobs: OfficeJob[] }>({ action: "claim", accountId, jobId }, signal));
  } catch (failure) {
    timing.duration("claimMs", performance.now() - started);
    timing.finish("failed");
    throw failure;
  }
  timing.duration("claimMs", performance.now() - started);
  (timing.finish as (outcome: string) => void)(jobs?.length ? "completed" : "claimed_elsewhere");
  await Promise.allSettled((jobs ?? []).map((job) => runOfficeJob(job, signal, selection, taskId, services)));
}

function measured<T>(timing: TimingRecorder, name: string, work: () => Promise<T>): Promise<T> {
  const started = performance.now();
  return work().finally(() => timing.duration(name, performance.now() - started));
}

const recordOf = (value: unknown): Record<string, unknown> =>
  value && typeof value === "object" ? (value as Record<string, unknown>) : {};

/** Runs one job under its lease and settles it with "complete" or "fail". */
export async function runOfficeJob(
  job: OfficeJob,
  signal: AbortSignal,
  selection: AgentRuntime,
  taskId: string | null,
  services: OfficeJobServices = LIVE_OFFICE_SERVICES,
): Promise<void> {
  const lease = { accountId: job.account_id, jobId: job.id, leaseToken: job.lease_token };
  const timing = services.timing(job.id, "worker");
  const counts: Record<string, number> = { qualityReviewEnabled: selection.qualityReview ? 1 : 0 };
  const started = performance.now();
  const channel = services.answerChannel(job.account_id, job.id);
  const stream = createAnswerStream((text) => channel.send(text));
  const memory = services.memoryWriter(job.account_id, job.user_id);
  const keeper = createLeaseKeeper(
    async () => (await services.officeAi<{ active: boolean }>({ action: "heartbeat", ...lease })).active === true,
    services.leasePeriodMs,
  );
  const aborted = () => signal.aborted || keeper.signal.aborted;
  const finishCounts = () => Object.entries(counts).forEach(([name, value]) => timing.duration(name, value));
  try {
    const context = await measured(timing, "contextMs", () =>
      services.officeAi<JobContext>({ action: "context", ...lease, projectId: job.project_id }, signal),
    );
    const hashes: Record<string, string> = { ...(context.sourceHashes ?? {}) };
    memory.read(knowledgeSourceIds(context.knowledge ?? {}));
    counts.contextCharacters = JSON.stringify(context.knowledge ?? {}).length;
    counts.toolCalls = 0;
    const onEvent = (event: AgentEvent) => {
      const result = recordOf(event.result);
      if (event.type === "plinthwick_effect") {
        for (const [key, value] of Object.entries(recordOf(result.sourceHashes)))
          if (typeof value === "string") hashes[key] = value;
      } else if (event.type === "memory_sources" && Array.isArray(result.sourceIds)) {
        memory.read(texts(result.sourceIds));
      } else if (event.type === "tool_execution_start") {
        counts.toolCalls += 1;
      } else if (event.type === "cli_latency") {
        const turnFinished = recordOf(result.durations).turnFinishedMs;
        if (typeof turnFinished === "number") timing.duration("runtimeMs", turnFinished);
      } else if (event.type === "provider_started") {
        timing.duration("providerStartedMs", performance.now() - started);
        if (typeof result.queueMs === "number") timing.duration("providerQueueMs", result.queueMs);
      } else if (event.type === "capability_trace") {
        if (typeof result.iterations === "number") counts.modelTurns = result.iterations;
        if (typeof result.corrections === "number") counts.qualityCorrections = result.corrections;
      }
      if (stream.event(event)) timing.duration("firstAnswerMs", performance.now() - started);
    };
    const interactive = job.kind === "answer";
    const call: OfficeAgentCall = {
      accountId: job.account_id,
      projectId: job.project_id,
      taskId: interactive ? taskId : null,
      sessionKey: `tobbin:${job.id}:${job.lease_token}`,
      endpoint: "office-ai",
      context: { action: "context", ...lease, projectId: job.project_id },
      instructions: context.instructions,
      message: { request: job.payload, knowledge: context.knowledge },
      agent: selection,
      ...(interactive ? { priority: "interactive" } : {}),
    };
    const text = await measured(timing, "cliMs", () =>
      services.agentCall(call, AbortSignal.any([signal, keeper.signal]), onEvent),
    );
    await measured(timing, "heartbeatStopMs", () => keeper.stop());
    if (aborted()) throw keeper.signal.reason ?? signal.reason;
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      throw new Error(translate("autonomy.officeAnswerInvalid"));
    }
    const checked = parseOfficeAnswer(parsed);
    if (!checked.ok) throw new Error(checked.error);
    await measured(timing, "saveMs", () =>
      services.officeAi({
        action: "complete",
        ...lease,
        answer: text,
        sourceHashes: mentionedSourceHashes(parsed, hashes),
      }),
    );
    if (mayHaveMadeAutonomyActions(job, checked.answer)) window.dispatchEvent(new Event(AUTONOMY_ACTION_READY_EVENT));
    finishCounts();
    timing.finish("completed");
  } catch (failure) {
    finishCounts();
    timing.finish(signal.aborted || keeper.lost() ? "cancelled" : "failed");
    await keeper.stop();
    if (!keeper.lost() && !signal.aborted) {
      const message = agentErrorMessage(failure, translate("autonomy.localCliIncomplete"));
      await services
        .officeAi({ action: "fail", ...lease, error: message.slice(0, OFFICE_FAILURE_LIMIT) })
        .catch(() => undefined);
    }
  } finally {
    memory.close();
    stream.close();
    channel.close();
    await keeper.stop();
  }
}
