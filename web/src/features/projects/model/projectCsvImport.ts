// Reading a project CSV file into rows: the text's syntax, then each record's
// values, then the references and cycles between records. Every problem of
// the values is collected; a file whose size, length or syntax is wrong is
// refused whole.
import { translate } from "@/platform/i18n/translator";
import { PROJECT_CSV_HEADER, unguardFormula, type ProjectCsvRow } from "./projectCsv";

export const PROJECT_CSV_MAX_BYTES = 5 * 1024 * 1024;
export const PROJECT_CSV_MAX_ROWS = 5000;

const DATA_COLUMNS = PROJECT_CSV_HEADER.slice(0, 11);
const VERSION_COLUMN = PROJECT_CSV_HEADER[11];

export type ProjectCsvField = (typeof DATA_COLUMNS)[number];

export interface ProjectCsvProblem {
  /** The physical line the record starts on; the header is line 1. */
  row: number;
  field?: ProjectCsvField;
  message: string;
}

export interface ProjectCsvParse {
  rows: ProjectCsvRow[];
  errors: ProjectCsvProblem[];
}

export type ProjectCsvRefusal = "tooBig" | "tooManyRows" | "syntax";

/** A file refused whole, before any of its values is checked. */
export class ProjectCsvError extends Error {
  readonly code: ProjectCsvRefusal;
  constructor(code: ProjectCsvRefusal, message: string) {
    super(message);
    this.name = "ProjectCsvError";
    this.code = code;
  }
}

interface CsvRecord {
  line: number;
  fields: string[];
}

type ReaderState = "start" | "unquoted" | "quoted" | "closed";

function syntaxError(line: number, column: number, reasonKey: string): ProjectCsvError {
  const reason = translate(`projectCsv.${reasonKey}`);
  return new ProjectCsvError("syntax", translate("projectCsv.syntax", { line, column, reason }));
}

// Runs of characters that carry no meaning to the reader, taken at once.
const PLAIN_RUN = /[^",\r\n]+/y;
const QUOTED_RUN = /[^"\r\n]+/y;

/** The records of the text: comma separated, double-quoted fields, LF or CRLF record ends. */
export function readCsvRecords(text: string): CsvRecord[] {
  const records: CsvRecord[] = [];
  let fields: string[] = [];
  let field = "";
  let state: ReaderState = "start";
  let line = 1;
  let column = 1;
  let recordLine = 1;
  let opened = { line: 1, column: 1 };
  const endField = () => {
    fields.push(field);
    field = "";
    state = "start";
  };
  let index = 0;
  while (index < text.length) {
    const char = text[index];
    if (state === "quoted") {
      QUOTED_RUN.lastIndex = index;
      const run = QUOTED_RUN.exec(text)?.[0];
      if (run) {
        field += run;
        index += run.length;
        column += run.length;
      } else if (char === '"' && text[index + 1] === '"') {
        field += '"';
        index += 2;
        column += 2;
      } else if (char === '"') {
        state = "closed";
        index++;
        column++;
      } else if (char === "\n" || (char === "\r" && text[index + 1] === "\n")) {
        field += "\n";
        index += char === "\r" ? 2 : 1;
        line++;
        column = 1;
      } else {
        field += char;
        index++;
        column++;
      }
      continue;
    }
    if (char === ",") {
      endField();
      index++;
      column++;
    } else if (char === "\n" || char === "\r") {
      if (char === "\r" && text[index + 1] !== "\n") throw syntaxError(line, column, "crWithoutLf");
      index += char === "\r" ? 2 : 1;
      endField();
      records.push({ line: recordLine, fields });
      fields = [];
      line++;
      column = 1;
      recordLine = line;
    } else if (state === "closed") {
      throw syntaxError(line, column, "afterClosingQuote");
    } else if (char === '"') {
      if (state !== "start") throw syntaxError(line, column, "quoteInUnquoted");
      state = "quoted";
      opened = { line, column };
      index++;
      column++;
    } else {
      PLAIN_RUN.lastIndex = index;
      const run = PLAIN_RUN.exec(text)![0];
      field += run;
      state = "unquoted";
      index += run.length;
      column += run.length;
    }
  }
  if (state === "quoted") throw syntaxError(opened.line, opened.column, "unclosedQuote");
  if (state !== "start" || field !== "" || fields.length > 0) {
    endField();
    records.push({ line: recordLine, fields });
  }
  return records;
}

const DATE_FORM = /^(\d{4})-(\d{2})-(\d{2})$/;
const STATUS_FORM = /^[a-z][a-z0-9_]{0,62}$/;
const COLOR_FORM = /^#[0-9a-fA-F]{6}$/;
const PROGRESS_FORM = /^\d{1,3}$/;
const EMAIL_FORM = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function isRealDate(text: string): boolean {
  const parts = DATE_FORM.exec(text);
  if (!parts) return false;
  const [year, month, day] = parts.slice(1).map(Number);
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

const listOf = (text: string) =>
  text
    .split(";")
    .map((entry) => entry.trim())
    .filter(Boolean);

const hasRepeats = (values: readonly string[]) => new Set(values).size !== values.length;

/** One record's row and the problems of its own values. */
function rowOf(values: readonly string[], line: number, versioned: boolean) {
  const problems: ProjectCsvProblem[] = [];
  const problem = (field: ProjectCsvField, key: string) =>
    problems.push({ row: line, field, message: translate(`projectCsv.${key}`) });
  const [externalId, parentId, name, description, start, end, status, progress, color, assignees, dependencies] =
    values;
  const row: ProjectCsvRow = {
    external_id: externalId.trim(),
    parent_external_id: parentId.trim(),
    name,
    description,
    start_date: start.trim(),
    end_date: end.trim(),
    status: status.trim().toLowerCase(),
    progress: PROGRESS_FORM.test(progress.trim()) ? Number(progress.trim()) : 0,
    color: color.trim(),
    assignee_emails: listOf(assignees).map((email) => email.toLowerCase()),
    dependency_external_ids: listOf(dependencies),
  };
  if (versioned && values[11].trim() !== "1") problems.push({ row: line, message: translate("projectCsv.badVersion") });
  if (!row.external_id) problem("external_id", "externalIdRequired");
  if (!row.name.trim()) problem("name", "nameRequired");
  if (!isRealDate(row.start_date) || !isRealDate(row.end_date) || row.end_date < row.start_date)
    problem("start_date", "badDates");
  if (!STATUS_FORM.test(row.status)) problem("status", "badStatus");
  if (!PROGRESS_FORM.test(progress.trim()) || row.progress > 100) problem("progress", "badProgress");
  if (!COLOR_FORM.test(row.color)) problem("color", "badColor");
  if (!row.assignee_emails.every((email) => EMAIL_FORM.test(email))) problem("assignee_emails", "badEmails");
  if (hasRepeats(row.assignee_emails)) problem("assignee_emails", "duplicateAssignee");
  if (hasRepeats(row.dependency_external_ids)) problem("dependency_external_ids", "duplicateDependency");
  return { row, problems };
}

interface ReadRow {
  row: ProjectCsvRow;
  line: number;
}

/** The problems between records: repeated ids and references to missing rows or to the row itself. */
function referenceProblems(rows: readonly ReadRow[], ids: ReadonlySet<string>): ProjectCsvProblem[] {
  const problems: ProjectCsvProblem[] = [];
  const seen = new Set<string>();
  for (const { row, line } of rows) {
    if (row.external_id) {
      if (seen.has(row.external_id))
        problems.push({
          row: line,
          field: "external_id",
          message: translate("projectCsv.duplicateExternalId", { id: row.external_id }),
        });
      seen.add(row.external_id);
    }
    const references: [ProjectCsvField, string[]][] = [
      ["parent_external_id", row.parent_external_id ? [row.parent_external_id] : []],
      ["dependency_external_ids", row.dependency_external_ids],
    ];
    for (const [field, targets] of references) {
      for (const id of new Set(targets)) {
        const key = id === row.external_id ? "selfReference" : ids.has(id) ? null : "missingReference";
        if (key) problems.push({ row: line, field, message: translate(`projectCsv.${key}`, { id }) });
      }
    }
  }
  return problems;
}

/**
 * The rows in or behind a cycle of one relation: rows whose references all
 * lead out of the file or to rows already taken away are taken away, again
 * and again; what is left can never be reached from a root.
 */
function rowsInCycles(rows: readonly ReadRow[], referencesOf: (row: ProjectCsvRow) => string[]): ReadRow[] {
  const indexById = new Map<string, number>();
  rows.forEach(({ row }, index) => {
    if (row.external_id && !indexById.has(row.external_id)) indexById.set(row.external_id, index);
  });
  const waiting = rows.map(() => 0);
  const dependents = rows.map((): number[] => []);
  rows.forEach(({ row }, index) => {
    for (const id of new Set(referencesOf(row))) {
      const target = indexById.get(id);
      if (target === undefined || target === index) continue;
      waiting[index]++;
      dependents[target].push(index);
    }
  });
  const free = waiting.flatMap((count, index) => (count === 0 ? [index] : []));
  const removed = new Set<number>();
  while (free.length) {
    const index = free.pop()!;
    removed.add(index);
    for (const dependent of dependents[index]) if (--waiting[dependent] === 0) free.push(dependent);
  }
  return rows.filter((_, index) => !removed.has(index));
}

function cycleProblems(rows: readonly ReadRow[]): ProjectCsvProblem[] {
  const relations: [ProjectCsvField, string, (row: ProjectCsvRow) => string[]][] = [
    ["parent_external_id", "parentCycle", (row) => (row.parent_external_id ? [row.parent_external_id] : [])],
    ["dependency_external_ids", "dependencyCycle", (row) => row.dependency_external_ids],
  ];
  return relations.flatMap(([field, key, referencesOf]) =>
    rowsInCycles(rows, referencesOf).map(({ line }) => ({
      row: line,
      field,
      message: translate(`projectCsv.${key}`),
    })),
  );
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/**
 * The rows of a project CSV text and every problem of their values, by line.
 * Throws a `ProjectCsvError` for a text over 5 MiB, over 5000 data records or
 * with a syntax error.
 */
export function parseProjectCsv(text: string): ProjectCsvParse {
  if (utf8Length(text) > PROJECT_CSV_MAX_BYTES) throw new ProjectCsvError("tooBig", translate("projectCsv.tooBig"));
  const records = readCsvRecords(text.startsWith("\uFEFF") ? text.slice(1) : text);
  if (records.length === 0) return { rows: [], errors: [{ row: 1, message: translate("projectCsv.empty") }] };
  const [header, ...data] = records;
  const names = header.fields.map((name) => name.trim());
  const versioned = names.length === 12 && names[11] === VERSION_COLUMN;
  if (!DATA_COLUMNS.every((name, index) => names[index] === name) || names.length !== (versioned ? 12 : 11)) {
    const message = translate("projectCsv.badHeader", { columns: DATA_COLUMNS.join(", ") });
    return { rows: [], errors: [{ row: 1, message }] };
  }
  const filled = data.filter((record) => record.fields.some((value) => value.trim() !== ""));
  if (filled.length > PROJECT_CSV_MAX_ROWS)
    throw new ProjectCsvError("tooManyRows", translate("projectCsv.tooManyRows", { limit: PROJECT_CSV_MAX_ROWS }));

  const errors: ProjectCsvProblem[] = [];
  const read: ReadRow[] = [];
  for (const record of filled) {
    if (record.fields.length !== names.length) {
      errors.push({
        row: record.line,
        message: translate("projectCsv.badColumnCount", { count: record.fields.length }),
      });
      continue;
    }
    const values = versioned ? record.fields.map(unguardFormula) : record.fields;
    const { row, problems } = rowOf(values, record.line, versioned);
    errors.push(...problems);
    read.push({ row, line: record.line });
  }
  const ids = new Set(read.map(({ row }) => row.external_id).filter(Boolean));
  errors.push(...referenceProblems(read, ids), ...cycleProblems(read));
  errors.sort((a, b) => a.row - b.row);
  return { rows: read.map(({ row }) => row), errors };
}
