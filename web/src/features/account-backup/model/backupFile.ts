// The account backup file: every project of an account with its rows, as
// one JSON document. Reading checks the whole shape before anything is
// sent, so a malformed file writes nothing.

export const BACKUP_VERSION = "1";
export const MAX_BACKUP_BYTES = 50 * 1024 * 1024;
export const MAX_BACKUP_PROJECTS = 100;

export interface BackupProject {
  name: string;
  description: string | null;
  rows: unknown[];
}

export interface AccountBackup {
  plinthwick_account_export_version: typeof BACKUP_VERSION;
  exported_at: string;
  account_id: string;
  account_name: string;
  projects: BackupProject[];
}

export class BackupFileError extends Error {}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function fail(message: string): never {
  throw new BackupFileError(message);
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return fail("Il file non contiene JSON valido");
  }
}

function projectOf(entry: unknown): BackupProject {
  if (!isObject(entry) || typeof entry.name !== "string" || !Array.isArray(entry.rows))
    fail("Uno o più progetti hanno un formato non valido");
  return {
    name: entry.name,
    description: typeof entry.description === "string" ? entry.description : null,
    rows: entry.rows,
  };
}

/** The backup in a file's text, or a BackupFileError naming the first thing wrong with it. */
export function readAccountBackup(text: string): AccountBackup {
  if (new TextEncoder().encode(text).length > MAX_BACKUP_BYTES) fail("Il file supera il limite di 50 MB");
  const file = parsed(text);
  if (!isObject(file)) fail("Formato export non valido");
  if (file.plinthwick_account_export_version !== BACKUP_VERSION) fail("Versione export account non supportata");
  if (typeof file.exported_at !== "string") fail("Campo exported_at mancante");
  if (typeof file.account_name !== "string") fail("Campo account_name mancante");
  if (!Array.isArray(file.projects)) fail("Elenco progetti mancante");
  if (file.projects.length > MAX_BACKUP_PROJECTS) fail("Il file contiene troppi progetti (massimo 100)");
  return {
    plinthwick_account_export_version: BACKUP_VERSION,
    exported_at: file.exported_at,
    account_id: typeof file.account_id === "string" ? file.account_id : "",
    account_name: file.account_name,
    projects: file.projects.map(projectOf),
  };
}

/** A file too large to read at all; checked on the file's size before its text is loaded. */
export const isBackupFileTooBig = (file: { size: number }) => file.size > MAX_BACKUP_BYTES;

/** "plinthwick-<account>-<day>.json", the account name reduced to characters safe in a file name. */
export function backupFileName(accountName: string, exportedAt: string): string {
  const safe = accountName.replace(/[^\p{L}\p{N}_.-]+/gu, "_").replace(/^_+|_+$/g, "") || "account";
  return `plinthwick-${safe}-${exportedAt.slice(0, 10)}.json`;
}
