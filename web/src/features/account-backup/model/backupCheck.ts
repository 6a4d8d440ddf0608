// The import checks of a backup that need no backend: names present and not
// repeated. The rows are checked by the backend's own import rules.
import type { AccountBackup, BackupProject } from "./backupFile";

export interface BackupProblem {
  projectIndex: number;
  projectName: string;
  row?: number;
  message: string;
}

/** A project as the import sends it: the trimmed name, the description, the rows. */
export type BackupPayloadProject = BackupProject;

export interface BackupNameCheck {
  payload: BackupPayloadProject[];
  /** Projects whose rows the backend should check, by their place in the payload. */
  rowsToCheck: number[];
  errors: BackupProblem[];
}

const italianLower = (text: string) => text.toLocaleLowerCase("it");

/** Names checked in file order: an empty one stops that project's checks, a repeated one does not. */
export function checkBackupNames(backup: AccountBackup): BackupNameCheck {
  if (backup.projects.length === 0) {
    return {
      payload: [],
      rowsToCheck: [],
      errors: [{ projectIndex: 0, projectName: "", message: "Nessun progetto da importare" }],
    };
  }
  const seen = new Set<string>();
  const errors: BackupProblem[] = [];
  const rowsToCheck: number[] = [];
  const payload = backup.projects.map((project, index) => {
    const name = project.name.trim();
    if (name === "") {
      errors.push({ projectIndex: index, projectName: "", message: "Nome progetto obbligatorio" });
    } else {
      const key = italianLower(name);
      if (seen.has(key))
        errors.push({ projectIndex: index, projectName: name, message: "Nome progetto duplicato nel file" });
      seen.add(key);
      rowsToCheck.push(index);
    }
    return { name, description: project.description, rows: project.rows };
  });
  return { payload, rowsToCheck, errors };
}

/** How many problems a preview lists. */
export const PREVIEW_PROBLEM_LIMIT = 50;
