// A project's tasks as CSV rows and the CSV file they are exported to.

/** One task of the project CSV file. */
export interface ProjectCsvRow {
  external_id: string;
  parent_external_id: string;
  name: string;
  description: string;
  start_date: string;
  end_date: string;
  status: string;
  progress: number;
  color: string;
  assignee_emails: string[];
  dependency_external_ids: string[];
}

/** The task fields an export reads. */
export interface CsvTask {
  id: string;
  parent_task_id: string | null;
  name: string;
  description: string | null;
  start_date: string | null;
  end_date: string | null;
  status: string;
  progress: number | null;
  color: string | null;
  sort_order: number | null;
  assignee_ids: readonly string[];
  dependencies: readonly string[];
}

export const PROJECT_CSV_HEADER = [
  "external_id",
  "parent_external_id",
  "name",
  "description",
  "start_date",
  "end_date",
  "status",
  "progress",
  "color",
  "assignee_emails",
  "dependency_external_ids",
  "plinthwick_csv_version",
] as const;

export const PROJECT_CSV_TYPE = "text/csv;charset=utf-8";

/** The project's tasks in export order; assignees are written as their e-mail addresses. */
export function tasksToCsvRows(
  tasks: readonly CsvTask[],
  emailOf: (userId: string) => string | undefined,
): ProjectCsvRow[] {
  return [...tasks]
    .sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0) || a.id.localeCompare(b.id))
    .map((task) => ({
      external_id: task.id,
      parent_external_id: task.parent_task_id ?? "",
      name: task.name,
      description: task.description ?? "",
      start_date: task.start_date ?? "",
      end_date: task.end_date ?? "",
      status: task.status.trim().toLowerCase(),
      progress: task.progress ?? 0,
      color: task.color ?? "",
      assignee_emails: task.assignee_ids
        .map((id) => (emailOf(id) ?? "").trim().toLowerCase())
        .filter(Boolean)
        .sort(),
      dependency_external_ids: [...task.dependencies].sort(),
    }));
}

// A spreadsheet runs a cell that starts like a formula; one more leading
// apostrophe makes it text, and an import of a versioned file takes exactly
// that apostrophe off again.
const FORMULA_START = /^'*(?:\s*[=+\-@]|[\t\r])/;

/** The text value as a spreadsheet reads it literally. */
export function guardFormula(value: string): string {
  return FORMULA_START.test(value) ? "'" + value : value;
}

/** The value a guarded export wrote: one leading apostrophe of a formula-like value taken off. */
export function unguardFormula(value: string): string {
  return value.startsWith("'") && FORMULA_START.test(value) ? value.slice(1) : value;
}

function csvField(value: string | number): string {
  if (typeof value === "number") return String(value);
  const text = guardFormula(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** The CSV text of the rows: the header with the version column, CRLF line ends. */
export function projectRowsToCsv(rows: readonly ProjectCsvRow[]): string {
  const lines = rows.map((row) =>
    [
      row.external_id,
      row.parent_external_id,
      row.name,
      row.description,
      row.start_date,
      row.end_date,
      row.status,
      row.progress,
      row.color,
      row.assignee_emails.join(";"),
      row.dependency_external_ids.join(";"),
      "1",
    ]
      .map(csvField)
      .join(","),
  );
  return [PROJECT_CSV_HEADER.join(","), ...lines].join("\r\n");
}

/** The exported file's name: the project's name with other characters than letters, digits, "_", "." and "-" as "_". */
export function csvFileName(projectName: string): string {
  const base = projectName.replace(/[^\p{L}\p{N}_.-]+/gu, "_").replace(/^_+|_+$/g, "");
  return (base || "gantt") + ".csv";
}

/** A CSV file of the text, starting with a byte-order mark so that spreadsheets read it as UTF-8. */
export function csvTextBlob(text: string): Blob {
  return new Blob(["\uFEFF" + text], { type: PROJECT_CSV_TYPE });
}

/** The CSV file of the rows. */
export const projectCsvBlob = (rows: readonly ProjectCsvRow[]): Blob => csvTextBlob(projectRowsToCsv(rows));

export const SAMPLE_PROJECT_CSV_NAME = "plinthwick-sample-project.csv";

/** A board column as the sample reads it: its key and its agent role. */
export interface SampleColumn {
  id: string;
  agentRole: string;
}

/** The sample file's text for the account's columns; null when the account has none. */
export function sampleProjectCsv(columns: readonly SampleColumn[]): string | null {
  if (columns.length === 0) return null;
  const keyOf = (role: string) => (columns.find((column) => column.agentRole === role) ?? columns[0]).id;
  const row = (fields: Omit<ProjectCsvRow, "dependency_external_ids">, dependencies: string[] = []): ProjectCsvRow => ({
    ...fields,
    dependency_external_ids: dependencies,
  });
  return projectRowsToCsv([
    row({
      external_id: "phase-1",
      parent_external_id: "",
      name: "Planning",
      description: "Parent phase. Leave parent_external_id empty for top-level rows.",
      start_date: "2026-01-05",
      end_date: "2026-01-16",
      status: keyOf("run"),
      progress: 40,
      color: "#6366f1",
      assignee_emails: ["planner@example.com"],
    }),
    row({
      external_id: "task-1",
      parent_external_id: "phase-1",
      name: "Kickoff",
      description: "Child of phase-1. Multiple emails are separated by semicolons.",
      start_date: "2026-01-05",
      end_date: "2026-01-07",
      status: keyOf("done"),
      progress: 100,
      color: "#10b981",
      assignee_emails: ["planner@example.com", "designer@example.com"],
    }),
    row(
      {
        external_id: "task-2",
        parent_external_id: "phase-1",
        name: "Design",
        description: "Depends on task-1. Multiple dependency IDs also use semicolons.",
        start_date: "2026-01-08",
        end_date: "2026-01-16",
        status: keyOf("queue"),
        progress: 0,
        color: "#f59e0b",
        assignee_emails: [],
      },
      ["task-1"],
    ),
  ]);
}
