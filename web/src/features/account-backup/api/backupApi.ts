// Export and import of the account backup against the backend.
import { backendClient, callRpcWithTexts, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { PROJECT_REUSE_ERRORS, tasksToCsvRows, type CsvTask } from "@/features/projects";
import { translate } from "@/platform/i18n/translator";
import { BACKUP_VERSION, type AccountBackup, type BackupProject } from "../model/backupFile";
import { checkBackupNames, type BackupPayloadProject, type BackupProblem } from "../model/backupCheck";

interface ProjectRow {
  id: string;
  name: string;
  description: string | null;
}

type TaskRow = Omit<CsvTask, "assignee_ids" | "dependencies"> & {
  task_assignees: { user_id: string }[] | null;
  task_dependencies: { depends_on_task_id: string }[] | null;
};

const TASK_FIELDS =
  "id,parent_task_id,name,description,start_date,end_date,status,progress,color,sort_order," +
  "task_assignees(user_id),task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)";

async function readProjects(accountId: string): Promise<ProjectRow[]> {
  return dataOrThrow(
    await fetchAllPages<ProjectRow>((from, to) =>
      backendClient
        .from("projects")
        .select("id,name,description")
        .eq("account_id", accountId)
        .order("updated_at", { ascending: false })
        .order("id")
        .range(from, to),
    ),
  );
}

async function readTasks(projectId: string): Promise<CsvTask[]> {
  const rows = dataOrThrow(
    await fetchAllPages<TaskRow>((from, to) =>
      backendClient
        .from("tasks")
        .select(TASK_FIELDS)
        .eq("project_id", projectId)
        .is("archived_at", null)
        .order("id")
        .range(from, to)
        .returns<TaskRow[]>(),
    ),
  );
  return rows.map(({ task_assignees, task_dependencies, ...task }) => ({
    ...task,
    assignee_ids: (task_assignees ?? []).map((entry) => entry.user_id),
    dependencies: (task_dependencies ?? []).map((entry) => entry.depends_on_task_id),
  }));
}

async function readEmails(userIds: readonly string[]): Promise<Map<string, string>> {
  const profiles = dataOrThrow(
    await fetchInChunks<{ id: string; email: string | null }>([...new Set(userIds)], (slice) =>
      backendClient.from("profiles").select("id,email").in("id", slice),
    ),
  );
  return new Map(profiles.flatMap((profile) => (profile.email ? [[profile.id, profile.email] as const] : [])));
}

/** Every project of the account with its tasks as project rows, most recently changed first. */
export async function buildAccountBackup(
  account: { id: string; name: string },
  now = new Date(),
): Promise<AccountBackup> {
  const projects = await readProjects(account.id);
  const withTasks = [];
  for (const project of projects) withTasks.push({ project, tasks: await readTasks(project.id) });
  const emails = await readEmails(withTasks.flatMap(({ tasks }) => tasks.flatMap((task) => task.assignee_ids)));
  return {
    plinthwick_account_export_version: BACKUP_VERSION,
    exported_at: now.toISOString(),
    account_id: account.id,
    account_name: account.name,
    projects: withTasks.map(({ project, tasks }) => ({
      name: project.name,
      description: project.description,
      rows: tasksToCsvRows(tasks, (id) => emails.get(id)),
    })),
  };
}

/** The backup file's text: two-space JSON. */
export const backupText = (backup: AccountBackup) => JSON.stringify(backup, null, 2);

const problemText = (code: string, message: string) =>
  Object.hasOwn(PROJECT_REUSE_ERRORS, code) ? translate(PROJECT_REUSE_ERRORS[code]) : message;

/**
 * Every check of a backup before it is imported: its names here, then its
 * rows through the backend's import rules, which writes nothing.
 */
export async function checkAccountBackup(
  backup: AccountBackup,
  accountId: string,
): Promise<{ payload: BackupPayloadProject[]; errors: BackupProblem[] }> {
  const names = checkBackupNames(backup);
  if (names.rowsToCheck.length === 0) return { payload: names.payload, errors: names.errors };
  const checked = names.rowsToCheck.map((index) => names.payload[index]);
  const problems = await callRpcWithTexts<{ project_index: number; code: string; message: string }[]>(
    "check_account_backup",
    { p_projects: checked, p_expected_account_id: accountId },
    PROJECT_REUSE_ERRORS,
  );
  const rowErrors = problems.map((problem) => {
    const index = names.rowsToCheck[problem.project_index];
    return {
      projectIndex: index,
      projectName: names.payload[index].name,
      message: problemText(problem.code, problem.message),
    };
  });
  const errors = [...names.errors, ...rowErrors].sort((a, b) => a.projectIndex - b.projectIndex);
  return { payload: names.payload, errors };
}

/** Creates every project of the backup in one transaction: all of them, or none. */
export async function importAccountBackup(projects: readonly BackupProject[], accountId: string) {
  return callRpcWithTexts<{ id: string; name: string }[]>(
    "import_account_backup",
    { p_projects: projects, p_expected_account_id: accountId },
    PROJECT_REUSE_ERRORS,
  );
}
