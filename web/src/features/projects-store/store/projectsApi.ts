// The backend reads and writes behind the projects store.
import {
  backendClient,
  callOfficeRpc,
  dataOrThrow,
  fetchAllPages,
  fetchCountedPages,
  fetchInChunks,
  type BackendError,
} from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

export type ProjectMember = { id: string; email: string; full_name: string | null; avatar: string | null };

/** The columns of a `projects` row the views read; the others come along. */
export interface ProjectColumns {
  id: string;
  account_id: string;
  name: string;
  description: string | null;
  icon: string | null;
  logo_path: string | null;
  git_enabled: boolean;
  git_conventions_enabled: boolean;
  updated_at: string;
  [column: string]: unknown;
}

/** A project as the store keeps it: every column, its members and the progress of its open tasks. */
export interface ProjectEntry extends ProjectColumns {
  members: ProjectMember[];
  progress: number;
}

type ProjectRow = ProjectColumns & { project_members?: unknown };
type MemberRow = { project_id: string; user_id: string };
type ProgressRow = { project_id: string; progress: number | null };
type ProfileRow = { id: string; email: string | null; full_name: string | null; avatar: string | null };

/** All projects of the account, the most recently changed first; none without an account. */
export async function loadAccountProjects(
  _userId: string,
  accountId: string | null,
): Promise<{ data: ProjectRow[]; error: BackendError | null }> {
  if (!accountId) return { data: [], error: null };
  const answer = await fetchAllPages<ProjectRow>((from, to) =>
    backendClient
      .from("projects")
      .select("*")
      .eq("account_id", accountId)
      .order("updated_at", { ascending: false })
      .order("id")
      .range(from, to)
      .returns<ProjectRow[]>(),
  );
  return answer.error ? { data: [], error: answer.error } : { data: answer.data, error: null };
}

function readBySlices<T>(ids: readonly string[], table: string, columns: string, extra?: "open-tasks") {
  const rowsOf = (slice: string[], counted: boolean) => {
    const query = backendClient.from(table).select(columns, counted ? { count: "exact" } : undefined);
    const sliced = query.in("project_id", slice);
    return extra === "open-tasks" ? sliced.is("archived_at", null) : sliced;
  };
  // The first page tells how many rows there are; the rest of a slice's pages are asked for at once.
  return fetchInChunks<T>(ids, (slice) =>
    fetchCountedPages<T>((from, to, counted) => rowsOf(slice, counted).order("id").range(from, to).returns<T[]>()),
  ).then((answer) => dataOrThrow(answer));
}

function missingProfile(id: string): ProjectMember {
  return { id, email: "", full_name: null, avatar: null };
}

async function profilesOf(members: readonly MemberRow[]): Promise<Map<string, ProfileRow>> {
  const userIds = [...new Set(members.map((member) => member.user_id))];
  const profiles = new Map<string, ProfileRow>();
  if (!userIds.length) return profiles;
  const found = dataOrThrow(
    await fetchInChunks<ProfileRow>(userIds, (slice) =>
      backendClient.from("profiles").select("id,email,full_name,avatar").in("id", slice).returns<ProfileRow[]>(),
    ),
  );
  for (const profile of found) profiles.set(profile.id, profile);
  return profiles;
}

/** The projects with their members' profiles and the rounded average progress of their open tasks. */
export async function withMembersAndProgress(rows: readonly ProjectRow[]): Promise<ProjectEntry[]> {
  const ids = rows.map((row) => row.id);
  // The members' profiles are read while the (longer) progress read still runs.
  const [[members, profiles], progress] = ids.length
    ? await Promise.all([
        readBySlices<MemberRow>(ids, "project_members", "id,project_id,user_id").then(
          async (found) => [found, await profilesOf(found)] as const,
        ),
        readBySlices<ProgressRow>(ids, "tasks", "id,project_id,progress", "open-tasks"),
      ])
    : [[[], new Map<string, ProfileRow>()] as const, []];
  return rows.map((row) => {
    const { project_members: _embedded, ...project } = row;
    const profileOf = (id: string): ProjectMember => {
      const profile = profiles.get(id);
      return profile ? { ...profile, email: profile.email ?? "" } : missingProfile(id);
    };
    const values = progress.filter((task) => task.project_id === row.id).map((task) => Number(task.progress) || 0);
    return {
      ...project,
      members: members.filter((member) => member.project_id === row.id).map((member) => profileOf(member.user_id)),
      progress: values.length ? Math.round(values.reduce((sum, value) => sum + value, 0) / values.length) : 0,
    };
  });
}

/** The icon and logo of the projects named. */
export async function loadProjectIcons(
  ids: readonly string[],
): Promise<Array<{ id: string; icon: string; logo_path: string | null }>> {
  const { data, error } = await backendClient
    .from("projects")
    .select("id,icon,logo_path")
    .in("id", [...ids]);
  if (error) throw new Error(error.message);
  if (!data) throw new Error(translate("projects.emptyAnswer"));
  return data as Array<{ id: string; icon: string; logo_path: string | null }>;
}

export async function readProject(id: string): Promise<ProjectRow> {
  return dataOrThrow(await backendClient.from("projects").select("*").eq("id", id).single<ProjectRow>());
}

export async function insertProject(fields: {
  name: string;
  description: string | null;
  accountId: string;
  gitEnabled: boolean;
}): Promise<string> {
  return callOfficeRpc<string>("create_project", {
    project_name: fields.name,
    project_description: fields.description,
    p_expected_account_id: fields.accountId,
    p_git_enabled: fields.gitEnabled,
  });
}

/** Makes `ownerId` a member of the project and then its owner. */
export async function addProjectOwner(projectId: string, ownerId: string): Promise<void> {
  dataOrThrow(
    await backendClient.from("project_members").insert({ project_id: projectId, user_id: ownerId, role: "member" }),
  );
  const membership = dataOrThrow(
    await backendClient
      .from("project_members")
      .select("id")
      .eq("project_id", projectId)
      .eq("user_id", ownerId)
      .single<{ id: string }>(),
  );
  await callOfficeRpc("set_project_member_role", { p_member_id: membership.id, p_role: "owner" });
}

export async function patchProject(id: string, patch: Record<string, unknown>): Promise<ProjectRow> {
  return dataOrThrow(await backendClient.from("projects").update(patch).eq("id", id).select("*").single<ProjectRow>());
}

export async function deleteOwnedProject(id: string): Promise<void> {
  await callOfficeRpc("delete_owned_project", { p_project_id: id });
}

const DOCUMENTS_BUCKET = "project-documents";

type DraftRow = { snapshot: { objectPath?: unknown } | null };

/** The stored files of the project's document revisions and drafts, and a way to remove them. */
export async function projectDocumentFiles(
  projectId: string,
): Promise<{ paths: string[]; remove: () => Promise<void> }> {
  const [revisions, drafts] = await Promise.all([
    fetchAllPages<{ object_path: string }>((from, to) =>
      backendClient
        .from("project_document_revisions")
        .select("id,object_path")
        .eq("project_id", projectId)
        .order("id")
        .range(from, to)
        .returns<{ object_path: string }[]>(),
    ),
    fetchAllPages<DraftRow>((from, to) =>
      backendClient
        .from("project_document_drafts")
        .select("id,snapshot")
        .eq("project_id", projectId)
        .order("id")
        .range(from, to)
        .returns<DraftRow[]>(),
    ),
  ]);
  const draftPaths = dataOrThrow(drafts).flatMap((draft) =>
    typeof draft.snapshot?.objectPath === "string" ? [draft.snapshot.objectPath] : [],
  );
  const paths = [...new Set([...dataOrThrow(revisions).map((row) => row.object_path), ...draftPaths])];
  return {
    paths,
    remove: async () => {
      if (!paths.length) return;
      const { error } = await backendClient.storage.from(DOCUMENTS_BUCKET).remove(paths);
      if (error) throw new Error(error.message);
    },
  };
}
