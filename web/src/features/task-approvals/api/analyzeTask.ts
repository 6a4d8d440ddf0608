import { z } from "zod";
import {
  abortAgentSession,
  loadAccountAgents,
  loadAgentCatalog,
  loadAgentUserModels,
  requireModelInCatalog,
  resolveAgentModel,
  runAgentTurn,
  type AgentEvent,
  type ModelChoice,
} from "@/features/agents";
import { learningContextPrompt, loadProjectLearningContext, type ProjectLesson } from "@/features/agent-runs";
import { gitSnapshot } from "@/features/git";
import { projectFolderOf } from "@/features/project-settings";
import { callTaskRpc, readTaskApproval } from "@/features/tasks";
import { invokeOfficeAi } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { aiReportSchema, parseAiReport, storedReviewOf, type AiReport, type StoredAiReview } from "../model/aiReport";
import { approverIds } from "../model/panelAction";
import { saveTaskApprovalAiReview } from "./approvalWrites";
import { REVIEWER_INSTRUCTIONS } from "./reviewerInstructions";

/** What the reviewer is asked about: a stored task, or a draft not created yet. */
export interface ReviewDraft {
  name: string;
  description: string;
  review_checklist: ReadonlyArray<{ text: string }>;
}

export interface AnalyzeRequest {
  /** The signed-in user asking, and their account. */
  userId: string | null;
  accountId: string | null;
  projectId: string;
  /** The task's id, or "draft". */
  taskId: string;
  version: number;
  agentId: string;
  draft?: ReviewDraft;
  signal: AbortSignal;
  onEvent?(event: AgentEvent): void;
}

export interface ReviewAgent {
  id: string;
  name: string;
  provider: string | null;
  model: string | null;
}

export interface KnowledgeSource {
  id: string;
  kind: string;
  title: string;
  excerpt: string;
  href: string | null;
  content_hash: string | null;
}

type RepositorySnapshot = { head?: string; branch?: string; error?: string };

/** Everything the review reads or runs, handed in so each step can be checked alone. */
export interface AnalyzeServices {
  desktop(): boolean;
  localPath(userId: string, projectId: string): string | null;
  draftContext(projectId: string): Promise<{ projectId: string }>;
  approval: typeof readTaskApproval;
  agents(accountId: string): Promise<ReviewAgent[]>;
  model(agent: ReviewAgent, userId: string): Promise<ModelChoice | null>;
  snapshot(cwd: string): Promise<RepositorySnapshot>;
  searchSources(request: { accountId: string; projectId: string; query: string }): Promise<unknown>;
  lessons(projectId: string, query: string): Promise<ProjectLesson[]>;
  runTurn(input: Record<string, unknown>, onEvent: (event: AgentEvent) => void): Promise<string>;
  abort(sessionKey: string): Promise<void>;
  save: typeof saveTaskApprovalAiReview;
}

const KNOWLEDGE_QUERY_LIMIT = 1000;
const KNOWLEDGE_LIMIT = 10;

function fail(key: string): never {
  throw new Error(translate(key));
}

const sourceSchema = z.looseObject({
  id: z.string(),
  kind: z.string(),
  title: z.string(),
  excerpt: z.string().catch(""),
  href: z.string().nullish(),
  content_hash: z.string().nullish(),
  project_id: z.string().nullish(),
});

/** The project's knowledge near the task: other sources of this project, never the task itself. */
export function relatedSources(answer: unknown, projectId: string, taskId: string): KnowledgeSource[] {
  const list = z.object({ sources: z.array(z.unknown()) }).safeParse(answer);
  if (!list.success) return [];
  return list.data.sources
    .map((item) => sourceSchema.safeParse(item))
    .flatMap((parsed) => (parsed.success ? [parsed.data] : []))
    .filter((source) => (source.project_id ?? projectId) === projectId && source.id !== `task:${taskId}`)
    .slice(0, KNOWLEDGE_LIMIT)
    .map(({ id, kind, title, excerpt, href, content_hash }) => ({
      id,
      kind,
      title,
      excerpt,
      href: href ?? null,
      content_hash: content_hash ?? null,
    }));
}

async function reviewedContent(request: AnalyzeRequest, services: AnalyzeServices, userId: string) {
  if (request.draft) {
    const context = await services.draftContext(request.projectId);
    if (context.projectId !== request.projectId) fail("taskApproval.aiWrongProject");
    return request.draft;
  }
  const approval = await services.approval(request.taskId);
  if (approval.project.id !== request.projectId) fail("taskApproval.aiWrongProject");
  if (!approval.policy?.enabled || !approverIds(approval).includes(userId)) fail("taskApproval.aiOnlyApprover");
  if ((approval.state?.version ?? 1) !== request.version) fail("taskApproval.aiContentChanged");
  const { name, description, review_checklist } = approval.task;
  return { name, description: description ?? "", review_checklist: review_checklist ?? [] };
}

function knowledgeQuery(task: ReviewDraft): string {
  return `${task.name}\n${task.description}`.trim().slice(0, KNOWLEDGE_QUERY_LIMIT);
}

/**
 * Asks the chosen agent, on this computer and in the project's folder, how
 * much of the task already exists, its effort and its risks; a task's
 * review is saved for the version it read, a draft's handed back.
 */
export async function analyzeTaskWithAgent(
  request: AnalyzeRequest,
  services: AnalyzeServices = LIVE_SERVICES,
): Promise<StoredAiReview> {
  if (!services.desktop()) fail("taskApproval.aiDesktopOnly");
  const { userId, accountId } = request;
  if (!userId || !accountId) fail("taskApproval.aiSignIn");
  const cwd = services.localPath(userId, request.projectId);
  if (!cwd) fail("taskApproval.aiNeedFolder");
  if (request.draft && !request.draft.name.trim()) fail("taskApproval.aiDraftName");
  const task = await reviewedContent(request, services, userId);
  const agent = (await services.agents(accountId)).find((candidate) => candidate.id === request.agentId);
  if (!agent) fail("taskApproval.aiAgentMissing");

  const query = knowledgeQuery(task);
  const [model, snapshot, knowledge, lessons] = await Promise.all([
    services.model(agent, userId),
    services.snapshot(cwd).catch((failure: unknown): RepositorySnapshot => ({ error: String(failure) })),
    // Related knowledge helps the reviewer but the code decides: without it the review still runs.
    services.searchSources({ accountId, projectId: request.projectId, query }).then(
      (answer) => relatedSources(answer, request.projectId, request.taskId),
      () => [],
    ),
    services.lessons(request.projectId, query).catch(() => []),
  ]);
  if (!model) fail("taskApproval.aiModelMissing");
  request.signal.throwIfAborted();

  const sessionKey = `task-approval-review:${request.taskId}:${crypto.randomUUID()}:ask`;
  const stop = () => void services.abort(sessionKey);
  request.signal.addEventListener("abort", stop, { once: true });
  let answer: string;
  try {
    answer = await services.runTurn(
      {
        sessionKey,
        operation: "operational_approval_review",
        provider: model.provider,
        model: model.model,
        agentId: agent.id,
        accountId,
        projectId: request.projectId,
        mode: "ask",
        cwd,
        officeChat: true,
        isolation: "light",
        gitEnabled: false,
        mcpServers: [],
        systemPrompt: [REVIEWER_INSTRUCTIONS, learningContextPrompt(lessons)].filter(Boolean).join("\n\n"),
        outputSchema: z.toJSONSchema(aiReportSchema),
        message: JSON.stringify({
          project: { id: request.projectId },
          task,
          version: request.version,
          projectKnowledge: knowledge,
          repository: {
            head: snapshot.head ?? null,
            branch: snapshot.branch ?? null,
            limitation: snapshot.error ?? null,
          },
        }),
      },
      request.onEvent ?? (() => undefined),
    );
  } finally {
    request.signal.removeEventListener("abort", stop);
  }
  request.signal.throwIfAborted();

  const parsed = parseAiReport(answer);
  if (!parsed.ok) fail(parsed.reason === "invalid_json" ? "taskApproval.aiInvalidJson" : "taskApproval.aiIncomplete");
  const repository = { head: snapshot.head ?? null, branch: snapshot.branch ?? null };
  if (request.draft) return draftReview(agent, model, repository, parsed.report);
  const saved = storedReviewOf(
    await services.save({
      taskId: request.taskId,
      version: request.version,
      agentId: agent.id,
      ...model,
      report: parsed.report,
      repository,
    }),
  );
  if (!saved) fail("taskApproval.aiIncomplete");
  return saved;
}

function draftReview(
  agent: ReviewAgent,
  model: ModelChoice,
  repository: { head: string | null; branch: string | null },
  report: AiReport,
): StoredAiReview {
  return {
    version: 1,
    agent_id: agent.id,
    agent_name: agent.name,
    provider: model.provider,
    model: model.model,
    created_at: new Date().toISOString(),
    repository,
    report,
  };
}

/** The review of a draft: the same road, before the task exists. */
export function analyzeTaskDraft(
  request: Omit<AnalyzeRequest, "taskId" | "version"> & { draft: ReviewDraft },
  services: AnalyzeServices = LIVE_SERVICES,
): Promise<StoredAiReview> {
  return analyzeTaskWithAgent({ ...request, taskId: "draft", version: 1 }, services);
}

async function usableModel(agent: ReviewAgent, userId: string): Promise<ModelChoice | null> {
  const [catalog, bindings] = await Promise.all([
    loadAgentCatalog().catch(() => null),
    loadAgentUserModels([agent], userId),
  ]);
  const resolution = requireModelInCatalog(
    resolveAgentModel({ provider: agent.provider ?? "", model: agent.model ?? "" }, bindings[agent.id], catalog),
    catalog,
  );
  return resolution.ok ? resolution.model : null;
}

export const LIVE_SERVICES: AnalyzeServices = {
  desktop: isDesktopApp,
  localPath: projectFolderOf,
  draftContext: async (projectId) => {
    const context = await callTaskRpc<{ project?: { id?: string } }>("get_task_draft_review_context", {
      p_project_id: projectId,
    });
    return { projectId: context?.project?.id ?? "" };
  },
  approval: readTaskApproval,
  agents: loadAccountAgents,
  model: usableModel,
  snapshot: gitSnapshot,
  searchSources: ({ accountId, projectId, query }) =>
    invokeOfficeAi({ action: "tool", name: "search_sources", accountId, projectId, query, limit: KNOWLEDGE_LIMIT + 1 }),
  lessons: loadProjectLearningContext,
  runTurn: runAgentTurn,
  abort: abortAgentSession,
  save: saveTaskApprovalAiReview,
};
