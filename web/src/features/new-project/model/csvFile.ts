// Reading the chosen CSV file for the import form: too large a file is
// refused before it is read, and only valid UTF-8 is parsed.
import { parseProjectCsv, PROJECT_CSV_MAX_BYTES, ProjectCsvError, type ProjectCsvParse } from "@/features/projects";

/** The parse of the file, or the message key (or refusal text) of why it could not be read. */
export type CsvFileRead = { parse: ProjectCsvParse } | { problem: string; translated?: boolean };

/** How many rows and problems the form lists. */
export const CSV_PREVIEW_LIMIT = 100;

export async function readProjectCsvFile(file: Blob): Promise<CsvFileRead> {
  if (file.size > PROJECT_CSV_MAX_BYTES) return { problem: "projects.csvTooBig" };
  let text: string;
  try {
    const bytes = await file.arrayBuffer();
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      return { problem: "projects.utf8Invalid" };
    }
  } catch {
    return { problem: "projects.readFileFailed" };
  }
  try {
    return { parse: parseProjectCsv(text) };
  } catch (failure) {
    if (failure instanceof ProjectCsvError) return { problem: failure.message, translated: true };
    throw failure;
  }
}

/** The import can run once a file was read without a problem; a file of only a header gives an empty project. */
export function csvImportReady(read: CsvFileRead | null): read is { parse: ProjectCsvParse } {
  return read !== null && "parse" in read && read.parse.errors.length === 0;
}
