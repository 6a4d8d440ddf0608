// The "project-resources-v1" manifest: the sources and images a document
// run reads, each a file under the document's resources directory with its
// hash. The manifest's own hash is taken over its canonical JSON.
import { translate } from "@/platform/i18n/translator";
import { canonicalJson, sha256Hex } from "./documentHash";
import { documentResourcesDir, type DocumentKind } from "./documentLayout";

export const SOURCE_MANIFEST_FORMAT = "project-resources-v1";

export interface ManifestSource {
  id: string;
  filename: string;
  path: string;
  hash: string;
  originalPath: string;
  resourceId?: string;
  sectionId: string;
}

export interface ManifestImage {
  resourceId: string;
  path: string;
  hash: string;
}

export interface SourceManifest {
  format: typeof SOURCE_MANIFEST_FORMAT;
  projectId: string;
  sources: ManifestSource[];
  images: ManifestImage[];
}

/** A file handed to the agent host with the manifest. */
export interface ManifestFile {
  path: string;
  data: string;
  hash: string;
}

export interface DocumentSource {
  id: string;
  filename: string;
  text: string;
  resourceId?: string;
  original?: Uint8Array;
}

export interface DocumentImage {
  resourceId: string;
  filename: string;
  bytes: Uint8Array;
}

const SOURCE_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** A file name safe as one path segment: the same rule the backend applies to stored names. */
export function safeFileName(name: string): string {
  const safe = name
    .trim()
    .normalize("NFD")
    .replace(/[^A-Za-z0-9._-]/g, "_")
    .slice(0, 249);
  return /^\.*$/.test(safe) ? "file" : safe;
}

function base64Of(bytes: Uint8Array): string {
  let binary = "";
  for (let start = 0; start < bytes.length; start += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  }
  return btoa(binary);
}

async function fileOf(path: string, bytes: Uint8Array): Promise<ManifestFile> {
  return { path, data: base64Of(bytes), hash: await sha256Hex(bytes) };
}

export function sourceManifestHash(manifest: SourceManifest): Promise<string> {
  return sha256Hex(canonicalJson(manifest));
}

/**
 * The manifest of a document's sources and cited images, the files that go
 * with it and its hash. An image already handed over as the original of a
 * source made from it is not handed over twice.
 */
export async function buildSourceManifest(
  projectId: string,
  kind: DocumentKind,
  sources: readonly DocumentSource[],
  images: readonly DocumentImage[],
  signal?: AbortSignal,
): Promise<{ manifest: SourceManifest; files: ManifestFile[]; hash: string }> {
  const resources = documentResourcesDir(kind);
  const files: ManifestFile[] = [];
  const entries: ManifestSource[] = [];
  const originals = new Map<string, ManifestFile>();
  for (const source of sources) {
    signal?.throwIfAborted();
    if (!SOURCE_ID.test(source.id)) throw new Error(translate("projectDocuments.sourceIdInvalid"));
    const content = await fileOf(`${resources}/${source.id}/content.md`, new TextEncoder().encode(source.text));
    files.push(content);
    let originalPath = content.path;
    if (source.resourceId && source.original) {
      const original = await fileOf(
        `${resources}/${source.id}/original-${safeFileName(source.filename)}`,
        source.original,
      );
      files.push(original);
      originals.set(source.id, original);
      originalPath = original.path;
    }
    entries.push({
      id: source.id,
      filename: source.filename,
      path: content.path,
      hash: content.hash,
      originalPath,
      ...(source.resourceId ? { resourceId: source.resourceId } : {}),
      sectionId: `section_${source.id}`,
    });
  }
  const manifestImages: ManifestImage[] = [];
  for (const image of [...images].sort((a, b) => (a.resourceId < b.resourceId ? -1 : 1))) {
    signal?.throwIfAborted();
    let file = originals.get(`source_${image.resourceId}`);
    if (!file) {
      file = await fileOf(`${resources}/${image.resourceId}/original-${safeFileName(image.filename)}`, image.bytes);
      files.push(file);
    }
    manifestImages.push({ resourceId: image.resourceId, path: file.path, hash: file.hash });
  }
  const manifest: SourceManifest = {
    format: SOURCE_MANIFEST_FORMAT,
    projectId,
    sources: entries,
    images: manifestImages,
  };
  return { manifest, files, hash: await sourceManifestHash(manifest) };
}
