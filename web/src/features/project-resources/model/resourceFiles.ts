// The rules for a project's original files: which are accepted, how they are
// named in storage and how Markdown cites them.
import { formatFileSize } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";

export const RESOURCE_BUCKET = "project-resources";
export const RESOURCE_MAX_BYTES = 10 * 1024 * 1024;
export const RESOURCE_URL_TTL_SECONDS = 3600;
export const RESOURCE_REF_PREFIX = "plinthwick-resource:";
export const RESOURCE_ACCEPT = ".pdf,.docx,.doc,.txt,.md,.csv,.png,.jpg,.jpeg,.webp,.gif";
export const PROJECT_RESOURCES_CHANGED_EVENT = "plinthwick-project-resources-changed";
export const SIGN_BATCH_SIZE = 100;

const CONTENT_TYPES: Record<string, string> = {
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  doc: "application/msword",
  txt: "text/plain",
  md: "text/markdown",
  markdown: "text/markdown",
  csv: "text/csv",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
};

export interface ProjectResource {
  id: string;
  project_id: string;
  filename: string;
  content_type: string | null;
  byte_size: number | null;
  kind: "image" | "document";
  parent_resource_id: string | null;
  page: number | null;
  width: number | null;
  height: number | null;
  storage_path: string;
  created_at: string;
}

function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1) : null;
}

export function contentTypeOf(name: string): string | null {
  const extension = extensionOf(name);
  return extension ? (CONTENT_TYPES[extension.toLowerCase()] ?? null) : null;
}

/** The first problem of a file as a message, or null when it may be uploaded. */
export function validateResourceFile(file: { name: string; size: number }): string | null {
  if (file.size <= 0) return translate("projectResources.emptyFile");
  if (file.size > RESOURCE_MAX_BYTES)
    return translate("projectResources.tooBig", { name: file.name, size: formatFileSize(RESOURCE_MAX_BYTES) });
  if (!contentTypeOf(file.name)) return translate("projectResources.unsupported", { name: file.name });
  return null;
}

/** A storage-safe file name: ASCII letters, digits, "_", "." and "-", the extension lower-cased. */
export function sanitizeResourceFilename(name: string): string {
  const dot = name.lastIndexOf(".");
  const hasExtension = dot > 0;
  const rawBase = hasExtension ? name.slice(0, dot) : name;
  const base =
    rawBase
      .normalize("NFKD")
      .replace(/[^A-Za-z0-9_.-]+/g, "_")
      .replace(/^[^A-Za-z0-9]+/, "")
      .slice(0, 200) || "file";
  const extension = hasExtension
    ? name
        .slice(dot + 1)
        .toLowerCase()
        .replace(/[^a-z0-9]/g, "")
    : "";
  return extension ? `${base}.${extension}` : base;
}

export function resourceStoragePath(accountId: string, projectId: string, resourceId: string, filename: string) {
  return `${accountId}/${projectId}/${resourceId}/${filename}`;
}

export function resourceRef(id: string): string {
  return RESOURCE_REF_PREFIX + id;
}

const REF_PATTERN = new RegExp(RESOURCE_REF_PREFIX + "([0-9a-f-]{36})", "g");

/** The resource ids a text cites, each once, in order of first appearance. */
export function resourceRefsIn(text: string): string[] {
  return [...new Set(Array.from(text.matchAll(REF_PATTERN), (match) => match[1]))];
}

/** Storage paths cut into the batches signed by one request each. */
export function signBatches(paths: readonly string[]): string[][] {
  const batches: string[][] = [];
  for (let start = 0; start < paths.length; start += SIGN_BATCH_SIZE)
    batches.push(paths.slice(start, start + SIGN_BATCH_SIZE));
  return batches;
}

export type ResourceGroup = { resource: ProjectResource; children: ProjectResource[] };

/** Top-level resources (no parent, or one no longer present) in creation order, each with its extracted images. */
export function groupResources(resources: readonly ProjectResource[]): ResourceGroup[] {
  const ordered = [...resources].sort((a, b) => a.created_at.localeCompare(b.created_at) || a.id.localeCompare(b.id));
  const ids = new Set(ordered.map((resource) => resource.id));
  return ordered
    .filter((resource) => !resource.parent_resource_id || !ids.has(resource.parent_resource_id))
    .map((resource) => ({
      resource,
      children: ordered.filter((child) => child.parent_resource_id === resource.id),
    }));
}

function sourceFilenames(document: unknown): Set<string> {
  const sources = (document as { sources?: unknown } | null)?.sources;
  if (!Array.isArray(sources)) return new Set();
  return new Set(sources.flatMap((source) => (typeof source?.filename === "string" ? [source.filename] : [])));
}

/**
 * The resources the analysis uses: those its document cites, and for every
 * resource named like one of its sources or cited as an extracted image, the
 * document it came from (or the resource itself when it has none).
 */
export function resourcesUsedInAnalysis(resources: readonly ProjectResource[], document: unknown): Set<string> {
  if (!document) return new Set();
  const cited = new Set(resourceRefsIn(JSON.stringify(document)));
  const names = sourceFilenames(document);
  const used = new Set(cited);
  for (const resource of resources) {
    const citedImage = cited.has(resource.id) && resource.parent_resource_id !== null;
    if (names.has(resource.filename) || citedImage) used.add(resource.parent_resource_id ?? resource.id);
  }
  return used;
}

/** Whether the preview can show the resource: a Markdown text, or an image with a link. */
export function isPreviewable(resource: ProjectResource, url: string | undefined): boolean {
  return resource.content_type === "text/markdown" || (resource.kind === "image" && url !== undefined);
}
