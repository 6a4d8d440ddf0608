// A project's documents in the backend: the one draft of each kind (the
// last checkpoint of work in progress) and the numbered published
// revisions, each an immutable Markdown file in storage addressed by its
// hash, checked against that hash whenever it is read.
import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { parseProjectDocument, type DocumentJson } from "../model/documentFormat";
import { sha256Hex } from "../model/documentHash";
import { requireDocumentKind, type DocumentKind } from "../model/documentLayout";
import type { SourceManifest } from "../model/sourceManifest";

export const DOCUMENTS_BUCKET = "project-documents";
export const PROJECT_DOCUMENT_CHANGED_EVENT = "plinthwick:project-document-changed";

export interface DocumentRevision {
  project_id: string;
  kind: DocumentKind;
  document_id: string;
  revision: number;
  object_path: string;
  content_hash: string;
  projection: DocumentJson;
  markdown: string;
}

export interface DocumentSnapshot {
  markdown?: string;
  objectPath?: string;
  hash: string;
  header?: unknown;
  manifest?: SourceManifest;
  input?: unknown;
  issue?: string | null;
  awaitingAnalysis?: boolean;
}

export interface DocumentDraft {
  id: string;
  project_id: string;
  kind: DocumentKind;
  document_id: string | null;
  base_revision: number;
  revision: number;
  snapshot: DocumentSnapshot & { markdown: string };
}

const fail = (key: string): never => {
  throw new Error(translate(`projectDocuments.${key}`));
};

const bucket = () => backendClient.storage.from(DOCUMENTS_BUCKET);

function announceChange(projectId: string): void {
  window.dispatchEvent(new CustomEvent(PROJECT_DOCUMENT_CHANGED_EVENT, { detail: { projectId } }));
}

async function downloadText(path: string): Promise<string> {
  const { data, error } = await bucket().download(path);
  if (error) throw error;
  return data.text();
}

export function documentObjectPath(
  accountId: string,
  projectId: string,
  kind: DocumentKind,
  documentId: string,
  hash: string,
) {
  return `${accountId}/${projectId}/${kind}/${documentId}/${hash}.md`;
}

/**
 * The newest published revision of the kind with its Markdown, or null; with
 * `at`, the newest revision of that document whose projection has that
 * model revision.
 */
export async function loadDocumentRevisions(
  projectId: string,
  kind: DocumentKind,
  at?: { documentId: string; modelRevision: number },
): Promise<DocumentRevision | null> {
  let query = backendClient
    .from("project_document_revisions")
    .select("project_id, kind, document_id, revision, object_path, content_hash, projection")
    .eq("project_id", projectId)
    .eq("kind", requireDocumentKind(kind));
  if (at) query = query.eq("document_id", at.documentId).eq("projection->>revision", String(at.modelRevision));
  const [row] = rowsOrThrow(await query.order("revision", { ascending: false }).limit(1)) as Omit<
    DocumentRevision,
    "markdown"
  >[];
  if (!row) return null;
  const markdown = await downloadText(row.object_path);
  if ((await sha256Hex(markdown)) !== row.content_hash) fail("revisionMismatch");
  const { header } = parseProjectDocument(markdown);
  if (header.kind !== row.kind || header.documentId !== row.document_id || header.baseRevision + 1 !== row.revision) {
    fail("revisionMetadata");
  }
  return { ...row, markdown };
}

/** The draft of the kind with its Markdown, or null. */
export async function loadDocumentDraft(projectId: string, kind: DocumentKind): Promise<DocumentDraft | null> {
  const [row] = rowsOrThrow(
    await backendClient
      .from("project_document_drafts")
      .select("id, project_id, kind, document_id, base_revision, revision, snapshot")
      .eq("project_id", projectId)
      .eq("kind", requireDocumentKind(kind))
      .limit(1),
  ) as Array<Omit<DocumentDraft, "snapshot"> & { snapshot: DocumentSnapshot }>;
  if (!row) return null;
  const { snapshot } = row;
  if (typeof snapshot.markdown === "string") {
    if ((await sha256Hex(snapshot.markdown)) !== snapshot.hash) fail("draftChanged");
    return { ...row, snapshot: { ...snapshot, markdown: snapshot.markdown } };
  }
  const markdown = await downloadText(snapshot.objectPath ?? fail("draftUnavailable"));
  if ((await sha256Hex(markdown)) !== snapshot.hash) fail("draftStorageChanged");
  return { ...row, snapshot: { ...snapshot, markdown } };
}

/** Keeps a checkpoint of work in progress as the kind's draft. */
export async function checkpointProjectDocument(input: {
  projectId: string;
  kind: DocumentKind;
  documentId: string;
  executionId: string | null;
  draft: Pick<DocumentDraft, "id" | "revision"> | null;
  snapshot: DocumentSnapshot & { markdown: string; header: { baseRevision: number } };
}): Promise<DocumentDraft> {
  const { snapshot } = input;
  if ((await sha256Hex(snapshot.markdown)) !== snapshot.hash) fail("snapshotHash");
  const stored = { ...snapshot };
  delete stored.objectPath;
  const row = dataOrThrow(
    await backendClient.rpc("checkpoint_project_document", {
      p_id: input.draft?.id ?? input.documentId,
      p_project_id: input.projectId,
      p_kind: requireDocumentKind(input.kind),
      p_document_id: input.documentId,
      p_base_revision: snapshot.header.baseRevision,
      p_execution_id: input.executionId,
      p_snapshot: stored,
      p_expected_revision: input.draft?.revision ?? null,
    }),
  ) as DocumentDraft;
  announceChange(input.projectId);
  return { ...row, snapshot: { ...row.snapshot, markdown: snapshot.markdown } };
}

const CANDIDATE = /\/(analysis|plan)\/[0-9a-f-]{36}\/[0-9a-f]{64}\.md$/;

/**
 * Publishes revision expectedRevision + 1 from a snapshot whose file starts
 * from that revision. The file is stored under its hash first (an existing
 * file of that name must have that hash); afterwards the document's older
 * candidate files are cleared away, which the backend allows only for files
 * no revision and no draft refers to, so an earlier revision's file always
 * stays. A failed clean-up never fails the publication. A plan published
 * with `planVersion` is saved as the plan's next version in the same step,
 * and the answer is that version.
 */
export async function publishProjectDocument(input: {
  accountId: string;
  projectId: string;
  kind: DocumentKind;
  document: DocumentJson & { id: string };
  snapshot: { markdown: string; hash: string };
  manifest: SourceManifest | null;
  executionId: string | null;
  expectedRevision: number;
  plannerId: string | null;
  note: string | null;
  /** For a plan: also save it as the plan's next version, over the version read (null for the first). */
  planVersion?: { expectedVersion: number | null };
}): Promise<unknown> {
  const { snapshot, kind } = input;
  if ((await sha256Hex(snapshot.markdown)) !== snapshot.hash) fail("snapshotInvalid");
  const { header } = parseProjectDocument(snapshot.markdown);
  if (
    header.baseRevision !== input.expectedRevision ||
    header.documentId !== input.document.id ||
    header.kind !== kind
  ) {
    fail("publicationMismatch");
  }
  const path = documentObjectPath(input.accountId, input.projectId, kind, input.document.id, snapshot.hash);
  const existing = await bucket().download(path);
  if (!existing.error) {
    if ((await sha256Hex(await existing.data.text())) !== snapshot.hash) fail("candidateMismatch");
  } else {
    const status = Number(
      (existing.error as { status?: number; statusCode?: string | number }).status ??
        (existing.error as { statusCode?: string | number }).statusCode,
    );
    if (status !== 400 && status !== 404) throw existing.error;
    const { error } = await bucket().upload(path, new Blob([snapshot.markdown], { type: "text/markdown" }), {
      contentType: "text/markdown",
      upsert: false,
    });
    if (error) throw error;
  }
  const common = {
    p_project_id: input.projectId,
    p_document: input.document,
    p_hash: snapshot.hash,
    p_manifest: input.manifest,
    p_execution_id: input.executionId,
    p_expected_revision: input.expectedRevision,
    p_planner_id: input.plannerId,
    p_note: input.note ?? "",
  };
  const published = dataOrThrow(
    kind === "plan" && input.planVersion
      ? await backendClient.rpc("publish_project_plan_version", {
          ...common,
          p_expected_version: input.planVersion.expectedVersion,
        })
      : await backendClient.rpc("publish_project_document", { ...common, p_kind: kind }),
  );
  await clearOlderCandidates(input.accountId, input.projectId, kind, input.document.id, path);
  announceChange(input.projectId);
  return published;
}

async function clearOlderCandidates(
  accountId: string,
  projectId: string,
  kind: DocumentKind,
  documentId: string,
  kept: string,
) {
  const folder = `${accountId}/${projectId}/${kind}/${documentId}`;
  try {
    const { data } = await bucket().list(folder, { limit: 1000 });
    const paths = (data ?? [])
      .map((entry) => `${folder}/${entry.name}`)
      .filter((path) => path !== kept && CANDIDATE.test(path));
    if (paths.length) await bucket().remove(paths);
  } catch {
    // Clearing away is housekeeping: the publication stands either way.
  }
}
