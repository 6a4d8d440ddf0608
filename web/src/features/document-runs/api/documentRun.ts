// A document run: the agent edits the kind's document file in the
// project's folder, every checkpoint it makes is kept as the document's
// draft, and what it delivers is read back from the file, imported and
// published (or handed back as a proposal). The whole run is one execution
// of a temporary task, so a second run of the same document is refused and
// a run superseded elsewhere stops at its next checkpoint.
import { isTaskExecutionCurrent, runTrackedAgentTurn, withTaskExecution } from "@/features/agent-runs";
import type { AgentEvent } from "@/features/agents";
import {
  checkpointProjectDocument,
  documentFilePath,
  documentResourcesDir,
  loadDocumentDraft,
  loadDocumentRevisions,
  parseProjectDocument,
  publishProjectDocument,
  sameCanonical,
  serializeProjectDocument,
  sha256Hex,
  PROJECT_DOCUMENT_FORMAT,
  type DocumentDraft,
  type DocumentHeader,
  type DocumentJson,
  type DocumentKind,
  type SourceManifest,
} from "@/features/project-documents";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { invokeDesktop } from "@/platform/shell/desktop";
import type { JobProgressReport } from "../model/backgroundJobs";
import { deliveryJsonSchema, readDelivery, type AnalysisGap } from "../model/delivery";
import { runProgressReporter } from "../model/runProgress";
import { ANALYSIS_SKILLS, PROJECT_DOCUMENT_FORMAT_TEXT, runRules, type RunSkill } from "../model/runTexts";
import { resolveDocumentAgent } from "./documentAgent";

export interface PreparedSources {
  manifest: SourceManifest;
  files: { path: string; data: string; hash: string }[];
  hash: string;
}

export interface DocumentRunOptions {
  accountId: string;
  projectId: string;
  agentId: string;
  kind: DocumentKind;
  documentId: string;
  /** The project's folder on this computer. */
  folder: string;
  sources: PreparedSources;
  schema: unknown;
  seed: (header: DocumentHeader) => string;
  importDocument: (markdown: string, header: DocumentHeader, manifest: SourceManifest) => DocumentJson & { id: string };
  request: Record<string, unknown>;
  instructions: string;
  progress: JobProgressReport;
  signal: AbortSignal;
  expectedRevision?: number;
  analysis?: { id: string; revision: number; markdown: string; hash: string };
  checkpointInput?: unknown;
  delivery?: "proposal";
  onIncomplete?: (gaps: AnalysisGap[]) => Promise<void>;
  note?: string | null;
  /** A plan is saved as the plan's next version with its publication. */
  planVersion?: { expectedVersion: number | null };
}

export interface DocumentRunResult {
  document: DocumentJson & { id: string };
  publication: unknown;
  taskId: string;
}

type Checkpointed = { path: string; markdown: string; hash: string };

const fail = (key: string, params?: Record<string, string>): never => {
  throw new Error(translate(`documentRuns.${key}`, params));
};

/** The agent host's document workspace of this computer: prepare, capture, release, skills. */
export const documentWorkspace = <T>(input: Record<string, unknown>) =>
  invokeDesktop<T>("pi_document_workspace", { input });

const base64Of = (text: string) => {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
};

async function textFile(path: string, text: string) {
  return { path, data: base64Of(text), hash: await sha256Hex(text) };
}

function isCheckpointResult(value: unknown): value is Checkpointed {
  const result = value as Partial<Checkpointed> | null;
  return (
    !!result &&
    typeof result.path === "string" &&
    typeof result.markdown === "string" &&
    typeof result.hash === "string" &&
    /^[0-9a-f]{64}$/.test(result.hash)
  );
}

async function openTemporaryTask(options: DocumentRunOptions): Promise<string> {
  const task = await callOfficeRpc<{ id?: string } | null>("open_temporary_task", {
    p_account_id: options.accountId,
    p_project_id: options.projectId,
    p_name: translate(options.kind === "analysis" ? "documentRuns.analysisSubject" : "documentRuns.planSubject"),
    p_operation: `${options.kind}_document`,
    p_origin_kind: options.kind,
    p_origin_id: options.documentId,
    p_origin_key: `${options.kind}:${options.documentId}`,
    p_work_context: "project",
    p_consulted: null,
  });
  return task?.id ?? fail("taskMissing");
}

/** The plan run's skills: the project's own, limited to the selection it lists. */
async function projectSkills(folder: string): Promise<RunSkill[]> {
  const found = await documentWorkspace<{ skillBodies: RunSkill[]; selected: string[] | null }>({
    action: "skills",
    cwd: folder,
    kind: "plan",
  });
  if (!found.selected) return found.skillBodies;
  return found.selected.map(
    (slug) => found.skillBodies.find((skill) => skill.slug === slug) ?? fail("skillMissing", { slug }),
  );
}

function skillsPrompt(skills: readonly RunSkill[]): string {
  return skills
    .map((skill) => `## Skill: ${skill.name} (${skill.slug})\n${skill.description}\n\n${skill.body}`)
    .join("\n\n");
}

/** The seed of the run: the draft when it belongs to this document and these sources, else a fresh one. */
function seedOf(options: DocumentRunOptions, header: DocumentHeader, draft: DocumentDraft | null): string {
  if (!draft) return options.seed(header);
  const parsed = parseProjectDocument(draft.snapshot.markdown);
  if (sameCanonical(parsed.header, header)) return draft.snapshot.markdown;
  const sameWork =
    options.kind === "plan" &&
    parsed.header.documentId === header.documentId &&
    parsed.header.baseRevision === header.baseRevision &&
    parsed.header.manifestHash === header.manifestHash;
  if (!sameWork) return fail("draftDiffers");
  return serializeProjectDocument(header, parsed.document);
}

export async function runDocumentWorkspaceAgent(options: DocumentRunOptions): Promise<DocumentRunResult> {
  const { kind, signal } = options;
  const taskId = await openTemporaryTask(options);
  return withTaskExecution(
    { taskId, operation: operationOf(kind), isAborted: () => signal.aborted },
    async (executionId) => ({ ...(await runInExecution(options, taskId, executionId)), taskId }),
  );
}

async function runInExecution(options: DocumentRunOptions, taskId: string, executionId: string) {
  const { kind, progress, signal, projectId } = options;
  const resolved = await resolveDocumentAgent(options.accountId, options.agentId);
  if (!resolved.supportsMcp) fail("mcpNeeded");
  const [published, draft, skills] = await Promise.all([
    loadDocumentRevisions(projectId, kind),
    loadDocumentDraft(projectId, kind),
    kind === "plan" ? projectSkills(options.folder) : Promise.resolve([...ANALYSIS_SKILLS]),
  ]);
  const baseRevision = published?.revision ?? 0;
  if (options.expectedRevision !== undefined && options.expectedRevision !== baseRevision) fail("revisionChanged");

  const resources = `${documentResourcesDir(kind)}/`;
  const schemaText = `${JSON.stringify(options.schema, null, 2)}\n`;
  const schemaPath = `formats/${kind}-${await sha256Hex(schemaText)}.json`;
  const requestPath = `requests/${executionId}.json`;
  const requestText = `${JSON.stringify({ request: options.request, previousValidationIssue: draft?.snapshot.issue ?? null }, null, 2)}\n`;
  const files = [
    ...options.sources.files,
    await textFile(`${resources}${schemaPath}`, schemaText),
    await textFile(`${resources}${requestPath}`, requestText),
  ];
  const analysisPath = options.analysis ? `published-analysis-${options.analysis.hash}.md` : null;
  if (options.analysis && analysisPath)
    files.push(await textFile(`${resources}${analysisPath}`, options.analysis.markdown));

  const header: DocumentHeader = {
    format: PROJECT_DOCUMENT_FORMAT,
    kind,
    documentId: options.documentId,
    baseRevision,
    manifestHash: options.sources.hash,
    ...(options.analysis
      ? { analysis: { id: options.analysis.id, revision: options.analysis.revision, hash: options.analysis.hash } }
      : {}),
  };
  const seed = seedOf(options, header, draft);
  const documentPath = documentFilePath(kind);
  if (!(await isTaskExecutionCurrent(executionId))) fail("executionSuperseded");
  const opened = await documentWorkspace<{ markdown: string; token: string }>({
    action: "prepare",
    cwd: options.folder,
    documentPath,
    seed,
    publishedHash: draft?.snapshot.hash ?? published?.content_hash ?? null,
    manifest: options.sources.manifest,
    files,
  });
  const resume = draft !== null || opened.markdown !== seed;

  // Checkpoints are stored one after another, in the order the agent made them.
  let stored: DocumentDraft | null = draft;
  let last: { hash: string; issue: string | null } | null = null;
  const checkpoint = async (result: Checkpointed, issue: string | null = null, awaitingAnalysis = false) => {
    if (!(await isTaskExecutionCurrent(executionId))) fail("executionSuperseded");
    if (result.path !== documentPath || (await sha256Hex(result.markdown)) !== result.hash) fail("checkpointInvalid");
    if (last && last.hash === result.hash && last.issue === issue) return;
    stored = await checkpointProjectDocument({
      projectId,
      kind,
      documentId: options.documentId,
      executionId,
      draft: stored,
      snapshot: {
        markdown: result.markdown,
        hash: result.hash,
        header,
        manifest: options.sources.manifest,
        input: options.checkpointInput ?? options.request,
        issue,
        awaitingAnalysis,
      },
    });
    last = { hash: result.hash, issue };
    progress(translate("documentRuns.draftSaved"));
  };
  let chain = Promise.resolve();
  let checkpointFailure: unknown = null;
  const queueCheckpoint = (result: unknown) => {
    chain = chain.then(async () => {
      try {
        if (!isCheckpointResult(result)) fail("checkpointEventInvalid");
        await checkpoint(result as Checkpointed);
      } catch (failure) {
        checkpointFailure ??= failure;
      }
    });
  };

  const reporter = runProgressReporter(progress, crypto.randomUUID());
  const capture = () => documentWorkspace<Checkpointed>({ action: "capture", token: opened.token });
  try {
    await checkpoint({ path: documentPath, markdown: opened.markdown, hash: await sha256Hex(opened.markdown) });
    const skillNote = skills.length ? ` · skill: ${skills.map((skill) => skill.slug).join(", ")}` : "";
    progress(
      `${translate("documentRuns.agentLabel", { name: resolved.agent.name })}${skillNote} · ${translate("documentRuns.readingLocal")}`,
    );

    const kindFolder = `${options.folder.replace(/\/+$/, "")}/${documentPath.slice(0, documentPath.lastIndexOf("/"))}`;
    const answer = await runTrackedAgentTurn(
      operationOf(kind),
      {
        sessionKey: `document:${executionId}`,
        accountId: options.accountId,
        projectId,
        agentId: resolved.agent.id,
        provider: resolved.model.provider,
        model: resolved.model.model,
        taskId,
        cwd: kindFolder,
        documentPath,
        documentWorkspace: { token: opened.token },
        evaluationProgress: true,
        outputSchema: deliveryJsonSchema,
        systemPrompt: [PROJECT_DOCUMENT_FORMAT_TEXT, options.instructions, runRules(kind), skillsPrompt(skills)]
          .filter(Boolean)
          .join("\n\n"),
        message: JSON.stringify({
          manifest: "resources/manifest.json",
          schema: `resources/${schemaPath}`,
          document: `${kind}.md`,
          documentId: options.documentId,
          ...(analysisPath ? { analysis: `resources/${analysisPath}` } : {}),
          request: `resources/${requestPath}`,
          ...(typeof options.request.intent === "string" ? { intent: options.request.intent } : {}),
          resume,
          ...(kind === "analysis" ? { projectRoot: options.folder } : {}),
        }),
      },
      (event: AgentEvent) => {
        const fields = event as { type?: unknown; result?: unknown };
        if (fields.type === "document_checkpoint") queueCheckpoint(fields.result);
        reporter.onEvent(event);
      },
      { signal, withinExecution: true },
    );
    await chain;
    if (checkpointFailure) throw checkpointFailure;
    const delivery = readDelivery(answer, kind);
    const captured = await capture();
    if (!delivery.complete) {
      await checkpoint(captured, delivery.reason, delivery.analysisGaps.length > 0);
      await options.onIncomplete?.(delivery.analysisGaps);
      throw new Error(delivery.reason ?? "");
    }
    await checkpoint(captured);
    const parsed = parseProjectDocument(captured.markdown);
    if (!sameCanonical(parsed.header, header)) fail("headerChanged");
    const document = options.importDocument(captured.markdown, header, options.sources.manifest);
    if (options.delivery === "proposal") return { document, publication: null };
    if (!(await isTaskExecutionCurrent(executionId))) fail("executionSuperseded");
    const publication = await publishProjectDocument({
      accountId: options.accountId,
      projectId,
      kind,
      document,
      snapshot: captured,
      manifest: options.sources.manifest,
      executionId,
      expectedRevision: baseRevision,
      plannerId: resolved.agent.id,
      note: options.note ?? null,
      planVersion: options.planVersion,
    });
    return { document, publication };
  } catch (failure) {
    await chain;
    if (!signal.aborted) {
      const issue = failure instanceof Error ? failure.message : String(failure);
      await capture()
        .then((captured) => checkpoint(captured, issue))
        .catch(() => undefined);
    }
    throw failure;
  } finally {
    reporter.close();
    await documentWorkspace({ action: "release", token: opened.token }).catch(() => undefined);
  }
}

function operationOf(kind: DocumentKind): string {
  return `${kind}_document`;
}
