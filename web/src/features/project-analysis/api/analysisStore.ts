// A project's analysis in the backend: the record with the newest published
// revision laid over it (plus the replies saved but not yet incorporated),
// the replies' save, and the save of an edited analysis, which publishes it
// as the next revision through the project folder's document file.
import {
  buildSourceManifest,
  documentFilePath,
  loadDocumentDraft,
  loadDocumentRevisions,
  parseProjectDocument,
  publishProjectDocument,
  PROJECT_DOCUMENT_FORMAT,
  type DocumentHeader,
  type DocumentImage,
  type DocumentSource,
  type SourceManifest,
} from "@/features/project-documents";
import type { AnalysisGap } from "@/features/document-runs";
import {
  downloadProjectResource,
  listProjectResources,
  RESOURCE_REF_PREFIX,
  type ProjectResource,
} from "@/features/project-resources";
import { backendClient, callOfficeRpc, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { invokeDesktop } from "@/platform/shell/desktop";
import {
  isDecisionOpen,
  parseAnalysisDocument,
  type AnalysisDocument,
  type AnalysisSource,
} from "../model/analysisDocument";
import { serializeAnalysisDocument, sourceReviewSchema, type SourceReview } from "../model/analysisFile";
import type { DecisionReply } from "../model/analysisWorkflow";
import { withPlanGaps } from "../model/planGaps";

export const PROJECT_ANALYSIS_CHANGED_EVENT = "plinthwick-project-analysis-changed";

export function emitProjectAnalysisChanged(projectId: string, analysisId?: string): void {
  window.dispatchEvent(new CustomEvent(PROJECT_ANALYSIS_CHANGED_EVENT, { detail: { projectId, analysisId } }));
}

export interface AnalysisRecord {
  id: string;
  account_id: string;
  project_id: string;
  updated_at: string;
  /** The record's own revision, which every write to it names. */
  revision: number;
  document: AnalysisDocument;
  filename: string;
  content: string;
  publishedRevision: number | null;
  publishedHash: string | null;
  pendingResponseCount: number;
}

/** An analysis past its first draft whose published document cannot be found. */
export class MissingPublishedAnalysisError extends Error {
  constructor(
    readonly analysisId: string,
    readonly analysisRevision: number,
  ) {
    super(translate("analysisModel.publishedMissing"));
    this.name = "MissingPublishedAnalysisError";
  }
}

const fail = (name: string): never => {
  throw new Error(translate(`analysisModel.${name}`));
};

interface AnalysisRow {
  id: string;
  project_id: string;
  revision: number;
  updated_at: string;
  document: Record<string, unknown>;
}

interface ReplyRow {
  decision_id: string;
  response: unknown;
  rejected: boolean;
}

const isEmptyDraft = (document: Record<string, unknown>) =>
  !(Array.isArray(document.requirements) && document.requirements.length) &&
  !(Array.isArray(document.decisions) && document.decisions.length) &&
  (document.status === undefined || document.status === "draft");

function withReplies(document: AnalysisDocument, replies: readonly ReplyRow[]): [AnalysisDocument, number] {
  let applied = 0;
  const decisions = document.decisions.map((decision) => {
    const reply = replies.find((row) => row.decision_id === decision.decision_id);
    const response = typeof reply?.response === "string" ? reply.response.trim() : "";
    const answerable = decision.status === "pending" || decision.status === "requires_clarification";
    if (!reply || !response || !answerable || !isDecisionOpen(decision)) return decision;
    applied += 1;
    return { ...decision, response, status: reply.rejected ? "rejected" : "answered" } as const;
  });
  return [{ ...document, decisions }, applied];
}

async function projectAccount(projectId: string): Promise<string> {
  const [row] = rowsOrThrow(await backendClient.from("projects").select("account_id").eq("id", projectId).limit(1)) as {
    account_id: string;
  }[];
  return row?.account_id ?? fail("notAvailable");
}

/** The project's analysis record, or null; throws MissingPublishedAnalysisError as described. */
export async function loadProjectAnalysisOfProject(projectId: string): Promise<AnalysisRecord | null> {
  const [row] = rowsOrThrow(
    await backendClient
      .from("project_analyses")
      .select("id, project_id, revision, updated_at, document")
      .eq("project_id", projectId)
      .limit(1),
  ) as AnalysisRow[];
  if (!row) return null;
  const [published, replies, accountId] = await Promise.all([
    loadDocumentRevisions(projectId, "analysis"),
    backendClient.from("project_analysis_replies").select("decision_id, response, rejected").eq("analysis_id", row.id),
    projectAccount(projectId),
  ]);
  const own = published?.document_id === row.id ? published : null;
  if (!own && !isEmptyDraft(row.document)) throw new MissingPublishedAnalysisError(row.id, row.revision);
  const base = own
    ? { ...own.projection, id: row.id }
    : { ...row.document, id: row.id, revision: row.document.revision ?? 1 };
  const [document, pendingResponseCount] = withReplies(parseAnalysisDocument(base), rowsOrThrow(replies) as ReplyRow[]);
  const lastSource = document.sources[document.sources.length - 1];
  return {
    id: row.id,
    account_id: accountId,
    project_id: row.project_id,
    updated_at: row.updated_at,
    revision: row.revision,
    document,
    filename: own ? "analysis.md" : lastSource.filename,
    content: own ? own.markdown : document.sources.map((source) => source.text).join("\n\n"),
    publishedRevision: own?.revision ?? null,
    publishedHash: own?.content_hash ?? null,
    pendingResponseCount,
  };
}

/** Saves the replies at the record's revision; they wait there until the agent incorporates them. */
export async function saveAnalysisReplies(record: AnalysisRecord, replies: readonly DecisionReply[]): Promise<void> {
  await callOfficeRpc("save_project_analysis_replies", {
    p_analysis_id: record.id,
    p_expected_revision: record.revision,
    p_replies: replies.map((reply) => ({
      decision_id: reply.decisionId,
      response: reply.response.trim(),
      rejected: reply.reject,
    })),
  });
  emitProjectAnalysisChanged(record.project_id, record.id);
}

/** A new draft analysis of the sources, while no structured analysis exists. */
export async function saveAnalysisSources(
  accountId: string,
  projectId: string,
  record: AnalysisRecord | null,
  sources: readonly AnalysisSource[],
): Promise<void> {
  if (record && (record.document.requirements.length || record.publishedRevision !== null)) fail("structuredExists");
  const kept = sources.map((source) => ({ ...source, filename: source.filename.slice(0, 255) }));
  await callOfficeRpc("save_project_analysis", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_document: {
      revision: record?.document.revision ?? 1,
      status: "draft",
      sources: kept,
      sections: [],
      requirements: [],
      decisions: [],
    },
    p_expected_revision: record?.revision ?? 0,
  });
  emitProjectAnalysisChanged(projectId, record?.id);
}

// Sources handed to the document file's folder ----------------------------------------

const CITED = new RegExp(`${RESOURCE_REF_PREFIX}([0-9a-f-]{36})`, "g");
const bytesOf = async (resource: ProjectResource) =>
  new Uint8Array(await (await downloadProjectResource(resource)).arrayBuffer());

/** The sources' manifest and files: each text, each source's original and every image cited. */
export async function prepareDocumentSources(
  projectId: string,
  sources: readonly AnalysisSource[],
  kind: "analysis" | "plan",
  signal?: AbortSignal,
): Promise<{ manifest: SourceManifest; files: { path: string; data: string; hash: string }[]; hash: string }> {
  const cited = new Set(sources.flatMap((source) => [...source.text.matchAll(CITED)].map((match) => match[1])));
  const wanted = new Set([...sources.flatMap((source) => (source.resourceId ? [source.resourceId] : [])), ...cited]);
  const resources = wanted.size ? await listProjectResources(projectId) : [];
  const byId = new Map(resources.map((resource) => [resource.id, resource]));
  if ([...wanted].some((id) => !byId.has(id))) fail("resourceGone");
  const documentSources: DocumentSource[] = [];
  for (const source of sources) {
    signal?.throwIfAborted();
    const resource = source.resourceId ? byId.get(source.resourceId) : undefined;
    documentSources.push({ ...source, ...(resource ? { original: await bytesOf(resource) } : {}) });
  }
  const images: DocumentImage[] = [];
  for (const id of [...cited].sort()) {
    const resource = byId.get(id)!;
    if (resource.kind !== "image") continue;
    signal?.throwIfAborted();
    images.push({ resourceId: id, filename: resource.filename, bytes: await bytesOf(resource) });
  }
  return buildSourceManifest(projectId, kind, documentSources, images, signal);
}

// Publication of an edit ------------------------------------------------------------------

interface Workspace {
  markdown: string;
  token: string;
}

// The project folder is written by the desktop application only.
const workspace = <T>(input: Record<string, unknown>) => invokeDesktop<T>("pi_document_workspace", { input });

/**
 * Publishes the analysis as the next revision: the file is written to the
 * project folder (never over a local draft of its own), read back from
 * there, and published on the revision the caller read.
 */
export async function publishEditedAnalysis(
  folder: string,
  record: AnalysisRecord,
  analysis: AnalysisDocument,
): Promise<void> {
  // The kind's revisions are numbered across documents: an analysis made
  // after a reset publishes its first revision after the last one of the
  // analysis before it.
  const newest = await loadDocumentRevisions(record.project_id, "analysis");
  const published = newest?.document_id === record.id ? newest : null;
  const publishedRevision = newest?.revision ?? 0;
  if (!published && record.publishedRevision !== null) fail("revisionUnavailable");
  if (published && publishedRevision !== record.publishedRevision) fail("analysisStale");
  if (published && Number(published.projection.revision) !== analysis.revision) fail("analysisStale");
  const prepared = await prepareDocumentSources(record.project_id, analysis.sources, "analysis");
  const header: DocumentHeader = {
    ...(published ? parseProjectDocument(published.markdown).header : {}),
    format: PROJECT_DOCUMENT_FORMAT,
    kind: "analysis",
    documentId: record.id,
    baseRevision: publishedRevision,
    manifestHash: prepared.hash,
  };
  const next = parseAnalysisDocument({ ...analysis, revision: analysis.revision + 1 });
  const markdown = serializeAnalysisDocument(next, header, publishedSourceReview(published?.markdown, next));
  const draft = await loadDocumentDraft(record.project_id, "analysis").catch(() => null);
  const reference =
    draft && draft.document_id === record.id && draft.base_revision === publishedRevision
      ? draft.snapshot.hash
      : (newest?.content_hash ?? null);
  const opened = await workspace<Workspace>({
    action: "prepare",
    cwd: folder,
    documentPath: documentFilePath("analysis"),
    seed: markdown,
    publishedHash: reference,
    manifest: prepared.manifest,
    files: prepared.files,
  });
  try {
    if (opened.markdown !== markdown) fail("localDraftDiffers");
    const captured = await workspace<{ markdown: string; hash: string }>({ action: "capture", token: opened.token });
    await publishProjectDocument({
      accountId: record.account_id,
      projectId: record.project_id,
      kind: "analysis",
      document: next,
      snapshot: captured,
      manifest: prepared.manifest,
      executionId: null,
      expectedRevision: publishedRevision,
      plannerId: null,
      note: null,
    });
  } finally {
    await workspace({ action: "release", token: opened.token }).catch(() => undefined);
  }
}

/** The source review of the published file, else every source analysed. */
function publishedSourceReview(markdown: string | undefined, analysis: AnalysisDocument): SourceReview {
  const parsed = markdown ? sourceReviewSchema.safeParse(parseProjectDocument(markdown).document.sourceReview) : null;
  if (parsed?.success) return parsed.data;
  return analysis.sources.map((source) => ({
    sourceId: source.id,
    outcome: "analyzed" as const,
    rationale: translate("analysisModel.userReview"),
  }));
}

/** Saves an edited analysis: published when it has content, else stored as the draft. */
export async function saveEditedAnalysis(
  folder: string | null,
  record: AnalysisRecord,
  analysis: AnalysisDocument,
): Promise<void> {
  if (analysis.requirements.length || analysis.sections.length) {
    if (!folder) fail("folderNeeded");
    await publishEditedAnalysis(folder!, record, analysis);
  } else {
    await callOfficeRpc("save_project_analysis", {
      p_account_id: record.account_id,
      p_project_id: record.project_id,
      p_document: analysis,
      p_expected_revision: record.revision,
    });
  }
  emitProjectAnalysisChanged(record.project_id, record.id);
}

/**
 * Records the gaps a plan run stopped on as blocking decisions of the
 * project's analysis, published as its next revision; nothing is saved
 * when there are no gaps.
 */
export async function recordPlanGaps(
  folder: string,
  projectId: string,
  analysisId: string,
  gaps: readonly AnalysisGap[],
): Promise<void> {
  if (!gaps.length) return;
  const record = await loadProjectAnalysisOfProject(projectId);
  if (!record || record.id !== analysisId) return fail("analysisStale");
  await saveEditedAnalysis(folder, record, withPlanGaps(record.document, gaps));
}
