export type DiffLineKind = "context" | "del" | "add";

export interface DiffCell {
  number: number;
  text: string;
  kind: DiffLineKind;
}

export interface DiffRow {
  left: DiffCell | null;
  right: DiffCell | null;
}

export interface DiffHunk {
  header: string;
  oldStart: number;
  newStart: number;
  rows: DiffRow[];
}

export interface DiffFile {
  path: string;
  oldPath: string;
  isNew: boolean;
  isDeleted: boolean;
  isRenamed: boolean;
  isBinary: boolean;
  hunks: DiffHunk[];
}

interface BodyLine {
  kind: DiffLineKind;
  text: string;
}

interface OpenHunk {
  hunk: DiffHunk;
  body: BodyLine[];
  oldLeft: number;
  newLeft: number;
}

interface OpenFile {
  oldPath: string;
  newPath: string;
  isNew: boolean;
  isDeleted: boolean;
  isRenamed: boolean;
  isBinary: boolean;
  hunks: OpenHunk[];
}

const FILE_HEADER = /^diff --git a\/(.+) b\/(.+)$/;
const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;

function headerPath(rest: string): string {
  return rest.trim().replace(/^[ab]\//, "");
}

function openHunk(header: string): OpenHunk {
  const match = HUNK_HEADER.exec(header);
  // Without readable counts the body runs to the next header line.
  if (!match)
    return { hunk: { header, oldStart: 1, newStart: 1, rows: [] }, body: [], oldLeft: Infinity, newLeft: Infinity };
  const count = (value: string | undefined) => (value === undefined ? 1 : Number(value));
  return {
    hunk: { header, oldStart: Number(match[1]), newStart: Number(match[3]), rows: [] },
    body: [],
    oldLeft: count(match[2]),
    newLeft: count(match[4]),
  };
}

function takesBodyLine(open: OpenHunk | null, line: string): open is OpenHunk {
  if (!open || line.startsWith("diff --git ")) return false;
  if (line.startsWith("\\")) return true;
  if (open.oldLeft === Infinity && line.startsWith("@@ ")) return false;
  return open.oldLeft > 0 || open.newLeft > 0;
}

/**
 * One line of a hunk body. The header's line counts say how many lines
 * belong to the hunk, so a removed "-- comment" or an added "++i;" is
 * content, never the "---"/"+++" header of a next file.
 */
function addBodyLine(open: OpenHunk, line: string): void {
  if (line.startsWith("\\")) return;
  if (line.startsWith("-")) {
    open.body.push({ kind: "del", text: line.slice(1) });
    open.oldLeft -= 1;
  } else if (line.startsWith("+")) {
    open.body.push({ kind: "add", text: line.slice(1) });
    open.newLeft -= 1;
  } else {
    open.body.push({ kind: "context", text: line.startsWith(" ") ? line.slice(1) : line });
    open.oldLeft -= 1;
    open.newLeft -= 1;
  }
}

function readFileHeaderLine(file: OpenFile, line: string): OpenHunk | null {
  if (line.startsWith("new file mode")) file.isNew = true;
  else if (line.startsWith("deleted file mode")) file.isDeleted = true;
  else if (line.startsWith("rename from ") || line.startsWith("rename to ")) file.isRenamed = true;
  else if (line.startsWith("Binary files ") || line.startsWith("GIT binary patch")) file.isBinary = true;
  else if (line.startsWith("--- ")) {
    const path = headerPath(line.slice(4));
    if (path === "/dev/null") file.isNew = true;
    else file.oldPath = path;
  } else if (line.startsWith("+++ ")) {
    const path = headerPath(line.slice(4));
    if (path === "/dev/null") file.isDeleted = true;
    else file.newPath = path;
  } else if (line.startsWith("@@ ")) {
    const open = openHunk(line);
    file.hunks.push(open);
    return open;
  }
  return null;
}

function rowsOf(open: OpenHunk): DiffRow[] {
  const rows: DiffRow[] = [];
  let oldNumber = open.hunk.oldStart;
  let newNumber = open.hunk.newStart;
  const body = open.body;
  for (let index = 0; index < body.length;) {
    const line = body[index];
    if (line.kind === "context") {
      rows.push({
        left: { number: oldNumber++, text: line.text, kind: "context" },
        right: { number: newNumber++, text: line.text, kind: "context" },
      });
      index += 1;
      continue;
    }
    const removed: BodyLine[] = [];
    const added: BodyLine[] = [];
    while (index < body.length && body[index].kind === "del") removed.push(body[index++]);
    while (index < body.length && body[index].kind === "add") added.push(body[index++]);
    for (let pair = 0; pair < Math.max(removed.length, added.length); pair += 1) {
      rows.push({
        left: pair < removed.length ? { number: oldNumber++, text: removed[pair].text, kind: "del" } : null,
        right: pair < added.length ? { number: newNumber++, text: added[pair].text, kind: "add" } : null,
      });
    }
  }
  return rows;
}

function closedFile(file: OpenFile): DiffFile {
  const isRenamed = file.isRenamed || (file.oldPath !== "" && file.newPath !== "" && file.oldPath !== file.newPath);
  return {
    path: file.newPath || file.oldPath || "file",
    oldPath: file.oldPath || file.newPath,
    isNew: file.isNew,
    isDeleted: file.isDeleted,
    isRenamed,
    isBinary: file.isBinary,
    hunks: file.hunks.map((open) => ({ ...open.hunk, rows: rowsOf(open) })),
  };
}

function newFile(header: string): OpenFile {
  const match = FILE_HEADER.exec(header);
  return {
    oldPath: match?.[1] ?? "",
    newPath: match?.[2] ?? "",
    isNew: false,
    isDeleted: false,
    isRenamed: false,
    isBinary: false,
    hunks: [],
  };
}

/** The files of a unified git diff, each hunk as side-by-side rows. */
export function parseUnifiedDiff(text: string | null | undefined): DiffFile[] {
  if (!text || text.trim() === "") return [];
  const files: OpenFile[] = [];
  let file: OpenFile | null = null;
  let hunk: OpenHunk | null = null;
  for (const line of text.split(/\r?\n/)) {
    if (takesBodyLine(hunk, line)) {
      addBodyLine(hunk, line);
    } else if (line.startsWith("diff --git ")) {
      file = newFile(line);
      files.push(file);
      hunk = null;
    } else if (file) {
      hunk = readFileHeaderLine(file, line);
    }
  }
  return files.map(closedFile);
}

/** Added and removed lines of a diff, counted inside its hunks. */
export function countDiffLines(text: string | null | undefined): { additions: number; deletions: number } {
  let additions = 0;
  let deletions = 0;
  for (const file of parseUnifiedDiff(text)) {
    for (const hunk of file.hunks) {
      for (const row of hunk.rows) {
        if (row.left?.kind === "del") deletions += 1;
        if (row.right?.kind === "add") additions += 1;
      }
    }
  }
  return { additions, deletions };
}
