// The sources of a project's first analysis, built from the text written in
// the wizard and the files uploaded as the project's resources, and the
// draft analysis that holds them until the analysis agent takes over.
import { translate } from "@/platform/i18n/translator";
import type { ProjectResource } from "@/features/project-resources";

export const ANALYSIS_TEXT_MAX = 500_000;

export interface AnalysisSource {
  id: string;
  filename: string;
  text: string;
  resourceId?: string;
}

/** How a source builder reads a resource's bytes. */
export type ResourceReader = (resource: ProjectResource) => Promise<Blob>;

/** How a source builder has a PDF or Word document turned into text (the backend's conversion). */
export type DocumentConverter = (
  blob: Blob,
  filename: string,
  mimeType: string,
) => Promise<{ text: string; images: readonly unknown[] }>;

const TEXT_TYPES = new Set(["text/plain", "text/markdown", "text/csv"]);
const CONVERTED_TYPES = new Set([
  "application/pdf",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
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

async function convertedText(resource: ProjectResource, blob: Blob, convert: DocumentConverter): Promise<string> {
  const { filename } = resource;
  if ((resource.byte_size ?? blob.size) > CONVERTED_MAX_BYTES || blob.size > CONVERTED_MAX_BYTES)
    throw new Error(translate("projectAnalysis.documentTooLarge", { filename }));
  let converted: Awaited<ReturnType<DocumentConverter>>;
  try {
    converted = await convert(blob, filename, resource.content_type ?? "");
  } catch (failure) {
    throw refusalText(failure, filename);
  }
  // Images cut out of a document would become resources of their own, cited
  // in its text; this installation takes the text only.
  if (converted.images.length > 0)
    throw new Error(translate("projectAnalysis.documentImagesUnsupported", { filename }));
  const text = normalisedText(converted.text);
  if (!text) throw new Error(translate("projectAnalysis.noReadableText", { filename }));
  return text;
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
 * The sources in order: the written text first (named after the default
 * file name), then each resource; images are cited by reference, identical
 * images by the first one's.
 */
export async function buildAnalysisSources({
  resources,
  text,
  filename,
  read,
  convert,
  onProgress,
}: {
  resources: readonly ProjectResource[];
  text: string;
  filename: string;
  read: ResourceReader;
  convert: DocumentConverter;
  onProgress?: (message: string) => void;
}): Promise<AnalysisSource[]> {
  const sources: AnalysisSource[] = [];
  const written = normalisedText(text);
  if (written) sources.push({ id: "source_text", filename: `${withoutExtension(filename)}.md`, text: written });
  const imageByHash = new Map<string, string>();
  for (const [index, resource] of resources.entries()) {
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
      sourceText = await convertedText(resource, await read(resource), convert);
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
