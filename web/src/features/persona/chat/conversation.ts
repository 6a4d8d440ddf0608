// The conversation with the persona: a question is enqueued as an office
// job, claimed and run on this computer at once, and followed until its
// answer is stored as an assistant message with citations and proposals.
import { claimOfficeJob, resolveAgentRuntime, subscribeTobbinAnswer, type AgentRuntime } from "@/features/autonomy";
import { backendClient, createTimingRecorder, invokeOfficeAi, type TimingRecorder } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { routeTobbinQuestion, type ProjectName } from "../model/routeQuestion";
import type { Citation } from "./answerMarkup";

export const MAX_QUESTION_LENGTH = 4000;
const POLL_MS = 1000;
export const MESSAGE_PAGE = 60;

export type ChatMessage = {
  id: string;
  role: "user" | "tobbin";
  text: string;
  citations: Citation[];
  actions: unknown[];
  createdAt: string;
  failed?: boolean;
};

/** A stored message row of office_brain_messages. */
export type MessageRow = {
  id: string;
  role: string;
  content: string;
  citations?: unknown;
  actions?: unknown;
  created_at: string;
  project_id: string | null;
};

type JobState = { status: string; error: string | null; message_id: string | null; captured_at: string | null };

export type ConversationScope = { accountId: string; userId: string; projectId: string | null; taskId: string | null };

export type ConversationServices = {
  desktop(): boolean;
  projects(accountId: string): Promise<ProjectName[]>;
  selection(accountId: string): Promise<AgentRuntime>;
  enqueue(request: Record<string, unknown>): Promise<{ jobId?: string; userMessage?: MessageRow }>;
  openTemporaryTask(args: Record<string, unknown>): Promise<unknown>;
  claim(accountId: string, jobId: string, selection: AgentRuntime, taskId: string | null): Promise<void>;
  jobState(jobId: string): Promise<JobState>;
  message(id: string): Promise<MessageRow>;
  cancel(jobId: string): Promise<void>;
  subscribeAnswer(accountId: string, jobId: string, onText: (text: string) => void): () => void;
  timing(id: string, stage: string): TimingRecorder;
  wait(ms: number, signal: AbortSignal): Promise<void>;
};

async function rows<T>(query: PromiseLike<{ data: T | null; error: { message: string } | null }>, fallback: string) {
  const { data, error } = await query;
  if (error || data === null) throw new Error(error?.message || fallback);
  return data;
}

function waitFor(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener(
      "abort",
      () => {
        clearTimeout(timer);
        reject(signal.reason);
      },
      { once: true },
    );
  });
}

export const LIVE_SERVICES: ConversationServices = {
  desktop: isDesktopApp,
  projects: (accountId) =>
    rows(
      backendClient.from("projects").select("id, name").eq("account_id", accountId).order("name"),
      translate("errors.officeAiUnavailable"),
    ) as Promise<ProjectName[]>,
  selection: (accountId) => resolveAgentRuntime(accountId),
  enqueue: (request) => invokeOfficeAi({ action: "enqueue", ...request }),
  openTemporaryTask: async (args) => (await backendClient.rpc("open_temporary_task", args)).data,
  claim: (accountId, jobId, selection, taskId) => claimOfficeJob(accountId, jobId, selection, taskId),
  jobState: (jobId) =>
    rows(
      backendClient
        .from("office_brain_jobs")
        .select("status, error, message_id, captured_at")
        .eq("id", jobId)
        .single<JobState>(),
      translate("tobbin.statusUnreadable"),
    ),
  message: (id) =>
    rows(
      backendClient.from("office_brain_messages").select("*").eq("id", id).single<MessageRow>(),
      translate("tobbin.answerGone"),
    ),
  cancel: async (jobId) => {
    const { error } = await backendClient.rpc("office_brain_cancel_answer", { p_id: jobId });
    if (error) throw new Error(translate("tobbin.cancelFailed"));
  },
  subscribeAnswer: subscribeTobbinAnswer,
  timing: createTimingRecorder,
  wait: waitFor,
};

/** The question as sent: trimmed and at most 4000 characters. */
export function questionText(draft: string): string {
  return draft.trim().slice(0, MAX_QUESTION_LENGTH);
}

const isCitation = (value: unknown): value is Citation =>
  !!value &&
  typeof (value as Citation).id === "string" &&
  typeof (value as Citation).title === "string" &&
  typeof (value as Citation).href === "string";

export function messageOfRow(row: MessageRow): ChatMessage {
  return {
    id: row.id,
    role: row.role === "assistant" ? "tobbin" : "user",
    text: row.content,
    citations: Array.isArray(row.citations) ? row.citations.filter(isCitation) : [],
    actions: Array.isArray(row.actions) ? row.actions : [],
    createdAt: row.created_at,
  };
}

export type AskCallbacks = {
  onUserMessage(message: ChatMessage): void;
  onProgress(text: string): void;
  onPreview(text: string): void;
  /** The job that answers, once the backend made it (for a cancel). */
  onJob(jobId: string): void;
};

export type AskRequest = ConversationScope & { id: string; question: string; since: string | null };

/** Asks the persona and resolves with its answer message. */
export async function askTobbin(
  request: AskRequest,
  signal: AbortSignal,
  callbacks: AskCallbacks,
  services: ConversationServices = LIVE_SERVICES,
): Promise<{ message: ChatMessage; capturedAt: string | null }> {
  const timing = services.timing(request.id, "request");
  const started = performance.now();
  let firstAnswer = false;
  let statusReads = 0;
  let unsubscribe = () => undefined as void;
  const since = (name: string) => timing.duration(name, performance.now() - started);
  try {
    const projects = await services.projects(request.accountId);
    const route = routeTobbinQuestion(request.question, projects, request.projectId);
    if (route.kind === "ask") {
      callbacks.onUserMessage({
        id: request.id,
        role: "user",
        text: request.question,
        citations: [],
        actions: [],
        createdAt: new Date().toISOString(),
      });
      timing.finish("completed");
      const text = translate("tobbin.whichProject");
      return {
        message: {
          id: crypto.randomUUID(),
          role: "tobbin",
          text,
          citations: [],
          actions: [],
          createdAt: new Date().toISOString(),
        },
        capturedAt: null,
      };
    }
    const projectId = route.kind === "project" ? route.projectId : null;
    const selection = await services.selection(request.accountId);
    since("modelSelectionMs");
    const enqueued = await services.enqueue({
      id: request.id,
      accountId: request.accountId,
      projectId,
      taskId: request.taskId,
      question: request.question,
      since: request.since,
      timezone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    });
    since("enqueueMs");
    if (!enqueued.jobId || !enqueued.userMessage?.id) throw new Error(translate("tobbin.notStarted"));
    const jobId = enqueued.jobId;
    callbacks.onJob(jobId);
    callbacks.onUserMessage(messageOfRow(enqueued.userMessage));
    unsubscribe = services.subscribeAnswer(request.accountId, jobId, (text) => {
      if (text && !firstAnswer) {
        firstAnswer = true;
        since("firstAnswerMs");
      }
      callbacks.onPreview(text);
    });
    const taskId = projectId
      ? await temporaryTask(request, projectId, projects, route.consultedProjectIds, services)
      : null;
    void services.claim(request.accountId, jobId, selection, taskId).catch(() => undefined);
    for (;;) {
      signal.throwIfAborted();
      const readStarted = performance.now();
      let state: JobState;
      try {
        state = await services.jobState(jobId);
      } catch {
        throw new Error(translate("tobbin.statusUnreadable"));
      }
      statusReads += 1;
      timing.duration(`statusRead${statusReads}Ms`, performance.now() - readStarted);
      if (state.status === "failed" || state.status === "cancelled") {
        throw new Error(state.error || translate("tobbin.requestStopped"));
      }
      if (state.status === "completed" && state.message_id) {
        since("completionDetectedMs");
        const row = await services.message(state.message_id).catch(() => {
          throw new Error(translate("tobbin.answerGone"));
        });
        since("answerReadMs");
        timing.duration("statusReads", statusReads);
        timing.finish("completed");
        return { message: messageOfRow(row), capturedAt: state.captured_at };
      }
      callbacks.onProgress(translate(state.status === "pending" ? "tobbin.preparing" : "tobbin.working"));
      const waitStarted = performance.now();
      await services.wait(POLL_MS, signal);
      timing.duration("pollWaitMs", performance.now() - waitStarted);
    }
  } catch (failure) {
    timing.duration("statusReads", statusReads);
    timing.finish(signal.aborted ? "cancelled" : "failed");
    throw failure;
  } finally {
    unsubscribe();
    callbacks.onPreview("");
  }
}

async function temporaryTask(
  request: AskRequest,
  projectId: string,
  projects: ProjectName[],
  consulted: string[],
  services: ConversationServices,
): Promise<string> {
  const name = projects.find((project) => project.id === projectId)?.name || translate("tobbin.projectFallback");
  const task = await services.openTemporaryTask({
    p_account_id: request.accountId,
    p_project_id: projectId,
    p_work_context: "project",
    p_operation: "tobbin_request",
    p_origin_kind: "tobbin_message",
    p_origin_id: request.id,
    p_origin_key: request.id,
    p_name: `Tobbin · ${name}`,
    p_consulted: consulted,
  });
  const id = typeof task === "string" ? task : (task as { id?: unknown } | null)?.id;
  if (typeof id !== "string" || !id) throw new Error(translate("tobbin.temporaryTaskMissing"));
  return id;
}
