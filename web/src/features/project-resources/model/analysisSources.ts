// The sources of a project's first analysis, built from the text written in
// the wizard and the files uploaded as the project's resources, and the
// draft analysis that holds them until the analysis agent takes over.
import { translate } from "@/platform/i18n/translator";
import { RESOURCE_REF_PREFIX, resourceRef, type ProjectResource } from "./resourceFiles";

export const ANALYSIS_TEXT_MAX = 500_000;

export interface AnalysisSource {
  id: string;
  filename: string;
  text: string;
  resourceId?: string;
}

/** How a source builder reads a resource's bytes. */
export type ResourceReader = (resource: ProjectResource) => Promise<Blob>;

/** A picture the backend took out of a document, cited in its text as "(plinthwick-resource:<ref>)". */
export interface ExtractedImage {
  data: string; // base64
  mimeType: string;
  page?: number | null;
  width?: number | null;
  height?: number | null;
  ref: string;
}

export interface ConvertedDocument {
  text: string;
  images: readonly ExtractedImage[];
}

/** How a source builder has a PDF or Word document turned into text (the backend's conversion). */
export type DocumentConverter = (blob: Blob, filename: string, mimeType: string) => Promise<ConvertedDocument>;

/** A document's picture to store as a resource of its own (with this id), under the document. */
export interface ChildImageUpload {
  id: string;
  blob: Blob;
  filename: string;
  parentId: string;
  page: number | null;
  width: number | null;
  height: number | null;
}

/** How a source builder stores a document's pictures as resources, all or none. */
export type ChildImageUploader = (images: ChildImageUpload[]) => Promise<unknown>;

const TEXT_TYPES = new Set(["text/plain", "text/markdown", "text/csv"]);
const CONVERTED_TYPES = new Set([
  "application/pdf",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/msword",
]);
export const CONVERTED_MAX_BYTES = 5 * 1024 * 1024;

// The conversion's refusals by their stable codes; any other failure keeps its own text.
const CONVERSION_REFUSALS: Record<string, string> = {
  damaged_document: "projectAnalysis.damagedDocument",
  unsupported_format: "projectAnalysis.unusableFormat",
  document_too_large: "projectAnalysis.documentTooLarge",
  text_too_large: "projectAnalysis.textTooLong",
  conversion_unavailable: "projectAnalysis.conversionUnavailable",
};

function refusalText(failure: unknown, filename: string): Error {
  const code = failure instanceof Error && "code" in failure ? failure.code : null;
  const key = typeof code === "string" ? CONVERSION_REFUSALS[code] : undefined;
  if (key) return new Error(translate(key, { filename }));
  return failure instanceof Error ? failure : new Error(translate("projectAnalysis.readFailed"));
}

async function convertedDocument(
  resource: ProjectResource,
  blob: Blob,
  convert: DocumentConverter,
): Promise<ConvertedDocument> {
  const { filename } = resource;
  if ((resource.byte_size ?? blob.size) > CONVERTED_MAX_BYTES || blob.size > CONVERTED_MAX_BYTES)
    throw new Error(translate("projectAnalysis.documentTooLarge", { filename }));
  let converted: ConvertedDocument;
  try {
    converted = await convert(blob, filename, resource.content_type ?? "");
  } catch (failure) {
    throw refusalText(failure, filename);
  }
  const text = normalisedText(converted.text);
  if (!text) throw new Error(translate("projectAnalysis.noReadableText", { filename }));
  return { text, images: converted.images };
}

const IMAGE_EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
};

/** "<name>-p<page>-<n>.<ext>", or "<name>-<n>.<ext>" for a picture without page; n counts from 1. */
export function childImageFilename(documentName: string, image: ExtractedImage, n: number): string {
  const page = image.page ? `-p${image.page}` : "";
  return `${withoutExtension(documentName)}${page}-${n}.${IMAGE_EXTENSIONS[image.mimeType] ?? "png"}`;
}

function imageBlob(image: ExtractedImage): Blob {
  const binary = atob(image.data);
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  return new Blob([bytes], { type: image.mimeType });
}

/** The number in a child image's name, so stored images line up with the document's order. */
const childNumber = (resource: ProjectResource) => Number(/-(\d+)\.[^.]+$/.exec(resource.filename)?.[1] ?? 0);

function orderedChildren(resource: ProjectResource, resources: readonly ProjectResource[]): ProjectResource[] {
  return resources
    .filter((child) => child.parent_resource_id === resource.id && child.kind === "image")
    .sort((a, b) => (a.page ?? 0) - (b.page ?? 0) || childNumber(a) - childNumber(b) || a.id.localeCompare(b.id));
}
const withoutExtension = (filename: string) => filename.replace(/\.[^.]+$/, "") || filename;

/** CRLF to LF and trimmed; over the limit is refused. */
function normalisedText(text: string): string {
  const normalised = text.replace(/\r\n/g, "\n").trim();
  if (normalised.length > ANALYSIS_TEXT_MAX) throw new Error(translate("projectAnalysis.textTooLong"));
  return normalised;
}

async function sha256(blob: Blob): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", await blob.arrayBuffer());
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/**
 * The resource id each of a document's pictures is cited by. Identical bytes
 * share one image (here or earlier in the build); the distinct images are
 * the document's stored child images when there are as many of them, else
 * they are uploaded as new child resources.
 */
async function citedImageIds(
  resource: ProjectResource,
  images: readonly ExtractedImage[],
  context: { resources: readonly ProjectResource[]; upload: ChildImageUploader; imageByHash: Map<string, string> },
): Promise<Map<string, string>> {
  const blobs = images.map(imageBlob);
  const hashes = await Promise.all(blobs.map(sha256));
  const distinct = [...new Set(hashes)].map((hash) => hashes.indexOf(hash));
  const stored = orderedChildren(resource, context.resources);
  const known = (index: number) => context.imageByHash.has(hashes[index]);
  if (distinct.length > 0 && stored.length === distinct.length) {
    distinct.forEach((index, position) => {
      if (!known(index)) context.imageByHash.set(hashes[index], stored[position].id);
    });
  } else {
    const missing = distinct.filter((index) => !known(index));
    const ids = missing.map(() => crypto.randomUUID());
    if (missing.length)
      await context.upload(
        missing.map((index, position) => ({
          id: ids[position],
          blob: blobs[index],
          filename: childImageFilename(resource.filename, images[index], index + 1),
          parentId: resource.id,
          page: images[index].page ?? null,
          width: images[index].width ?? null,
          height: images[index].height ?? null,
        })),
      );
    missing.forEach((index, position) => context.imageByHash.set(hashes[index], ids[position]));
  }
  const idOfRef = new Map<string, string>();
  images.forEach((image, index) => {
    const id = context.imageByHash.get(hashes[index]);
    if (id) idOfRef.set(image.ref, id);
  });
  return idOfRef;
}

const CITED_REF = new RegExp(`\\(${RESOURCE_REF_PREFIX}([^)\\s]+)\\)`, "g");

/** Every "(plinthwick-resource:<ref>)" of a picture in the text, pointed at its resource. */
function withResourceRefs(text: string, idOfRef: ReadonlyMap<string, string>): string {
  return text.replace(CITED_REF, (cited, ref: string) => {
    const id = idOfRef.get(ref);
    return id ? `(${resourceRef(id)})` : cited;
  });
}

/**
 * The sources in order: the written text first (named after the default
 * file name), then each resource; images are cited by reference, identical
 * images by the first one's, and the pictures of documents by the child
 * resources that hold them. `resources` are the project's resources, child
 * images included; those with a parent are no sources of their own.
 */
export async function buildAnalysisSources({
  resources,
  text,
  filename,
  read,
  convert,
  uploadImages,
  onProgress,
}: {
  resources: readonly ProjectResource[];
  text: string;
  filename: string;
  read: ResourceReader;
  convert: DocumentConverter;
  uploadImages: ChildImageUploader;
  onProgress?: (message: string) => void;
}): Promise<AnalysisSource[]> {
  const sources: AnalysisSource[] = [];
  const written = normalisedText(text);
  if (written) sources.push({ id: "source_text", filename: `${withoutExtension(filename)}.md`, text: written });
  const imageByHash = new Map<string, string>();
  const context = { resources, upload: uploadImages, imageByHash };
  for (const [index, resource] of resources.entries()) {
    if (resource.parent_resource_id) continue;
    const type = resource.content_type ?? "";
    onProgress?.(translate("projectAnalysis.reading", { filename: resource.filename }));
    let sourceText: string;
    if (type.startsWith("image/")) {
      const hash = await sha256(await read(resource));
      const cited = imageByHash.get(hash) ?? resource.id;
      imageByHash.set(hash, cited);
      sourceText = `![${resource.filename}](plinthwick-resource:${cited})`;
    } else if (TEXT_TYPES.has(type)) {
      sourceText = normalisedText(await (await read(resource)).text());
    } else if (CONVERTED_TYPES.has(type)) {
      const converted = await convertedDocument(resource, await read(resource), convert);
      sourceText = withResourceRefs(converted.text, await citedImageIds(resource, converted.images, context));
    } else {
      throw new Error(translate("projectAnalysis.unusableFormat", { filename: resource.filename }));
    }
    if (sourceText)
      sources.push({
        id: `source_${index + 1}`,
        filename: resource.filename,
        text: sourceText,
        resourceId: resource.id,
      });
  }
  if (sources.length === 0) throw new Error(translate("projectAnalysis.noSource"));
  return sources;
}

/** A draft analysis of the sources: one section per source and nothing analysed yet. */
export function draftAnalysisDocument(sources: readonly AnalysisSource[]) {
  return {
    revision: 1,
    status: "draft",
    sources,
    functionalDocuments: [],
    sections: sources.map((source) => ({
      id: `section_${source.id}`,
      sourceId: source.id,
      title: source.filename,
      text: source.text,
    })),
    requirements: [],
    nonFunctionalRequirements: [],
    domainRules: [],
    mainFlows: [],
    assumptions: [],
    outOfScope: [],
    risks: [],
    decisions: [],
    architectureStatus: "none",
  };
}
