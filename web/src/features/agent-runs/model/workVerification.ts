import type { GitSnapshot } from "@/features/git";

/** At most this many corrective turns after an agent claimed work it did not do. */
export const MAX_CORRECTIVE_TURNS = 2;
const MARKER_WINDOW = 200;
const WRITE_TOOLS = new Set(["edit", "write", "generate_image"]);

// Every language's marker counts, whatever language the agent answered in.
const NO_CHANGE_MARKERS = [
  "NESSUNA MODIFICA NECESSARIA",
  "NO FILE CHANGES NEEDED",
  "KEINE DATEIÄNDERUNGEN NÖTIG",
  "AUCUNE MODIFICATION DE FICHIERS NÉCESSAIRE",
  "NO SE NECESITAN CAMBIOS DE ARCHIVOS",
];

function normalised(text: string): string {
  return text.normalize("NFKD").replace(/\p{M}/gu, "").toUpperCase();
}

export function isWriteTool(toolName: string | undefined): boolean {
  return Boolean(toolName) && (WRITE_TOOLS.has(toolName!) || toolName!.startsWith("mcp_"));
}

/** Whether an answer opens by declaring that no file needed changing. */
export function startsWithNoChangeMarker(text: string, markers: readonly string[] = []): boolean {
  const opening = normalised(text.slice(0, MARKER_WINDOW).replace(/^[\s*_#>`"“”'-]+/, ""));
  const known = [...new Set([...NO_CHANGE_MARKERS, ...markers].map(normalised))];
  return known.some((marker) => opening.startsWith(marker));
}

/** A snapshot as the check reads it; a failed one counts as empty with its error. */
export type CheckedSnapshot = Pick<GitSnapshot, "head" | "files" | "diff" | "error">;

export function isVerifiable(snapshot: CheckedSnapshot | null): snapshot is CheckedSnapshot {
  return Boolean(snapshot) && !snapshot!.error;
}

/** What the folder's git state is, in one text: head, changed files and diff. */
export function gitStateSignature(snapshot: CheckedSnapshot): string {
  const files = snapshot.files.map((file) => `${file.status}\t${file.path}`).sort();
  return [snapshot.head ?? "", "---", ...files, "---", snapshot.diff].join("\n");
}

export type WorkEvidence = {
  baseline: CheckedSnapshot;
  current: CheckedSnapshot | null;
  usedWriteTools: boolean;
  lastText: string;
};

/** Whether the turn's claimed work is real: the folder changed, a write tool ran, or it said nothing needed changing. */
export function workWasDone(evidence: WorkEvidence, markers: readonly string[] = []): boolean {
  if (!isVerifiable(evidence.current)) return true;
  if (gitStateSignature(evidence.current) !== gitStateSignature(evidence.baseline)) return true;
  return evidence.usedWriteTools || startsWithNoChangeMarker(evidence.lastText, markers);
}
