// Where a project's documents live inside its local folder, and the paths
// handed to agents, which are relative to the kind's documents directory.
import { translate } from "@/platform/i18n/translator";

export const DOCUMENT_KINDS = ["analysis", "plan"] as const;
export type DocumentKind = (typeof DOCUMENT_KINDS)[number];

const DOCUMENTS_ROOT = ".plinthwick/documents";

export function requireDocumentKind(kind: string): DocumentKind {
  if (!(DOCUMENT_KINDS as readonly string[]).includes(kind)) throw new Error(translate("projectDocuments.kindRefused"));
  return kind as DocumentKind;
}

function kindDir(kind: string): string {
  return `${DOCUMENTS_ROOT}/${requireDocumentKind(kind)}`;
}

export function documentFilePath(kind: string): string {
  return `${kindDir(kind)}/${kind}.md`;
}

export function documentResourcesDir(kind: string): string {
  return `${kindDir(kind)}/resources`;
}

/**
 * A path of the kind's documents directory as agents see it, relative to
 * that directory. Anything that leaves the directory is refused.
 */
export function documentRelativePath(kind: string, path: string): string {
  const root = `${kindDir(kind)}/`;
  const normalised = path.replace(/\\/g, "/").replace(/^\.\//, "");
  const relative = normalised.startsWith(root) ? normalised.slice(root.length) : null;
  const parts = relative?.split("/") ?? [];
  if (!relative || parts.some((part) => part === "" || part === "." || part === "..")) {
    throw new Error(translate("projectDocuments.pathRefused"));
  }
  return relative;
}
