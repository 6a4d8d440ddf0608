import { backendClient, callOfficeRpc, dataOrThrow, fetchInChunks, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { MemberProfile, MergePermission, ProjectMember } from "../model/memberRules";

function requireProject(projectId: string | null | undefined): string {
  if (!projectId) throw new Error(translate("projects.projectMissing"));
  return projectId;
}

const emptyProfile = (id: string): MemberProfile => ({ id, email: null, full_name: null, avatar: null });

async function withProfiles(rows: Omit<ProjectMember, "profile">[]): Promise<ProjectMember[]> {
  const profiles = dataOrThrow(
    await fetchInChunks<MemberProfile>(
      rows.map((row) => row.user_id),
      (slice) => backendClient.from("profiles").select("id, email, full_name, avatar").in("id", slice),
    ),
  );
  const byId = new Map(profiles.map((profile) => [profile.id, profile]));
  return rows.map((row) => ({ ...row, profile: byId.get(row.user_id) ?? emptyProfile(row.user_id) }));
}

export interface MembersLoad {
  members: ProjectMember[];
  /** The project's creator; null when the project could not be read. */
  creatorId: string | null;
}

/** The project's members (by role, then when they joined) with profiles, and its creator. */
export async function loadProjectMembers(projectId: string | null | undefined): Promise<MembersLoad> {
  const id = requireProject(projectId);
  const [members, project] = await Promise.all([
    backendClient.from("project_members").select("*").eq("project_id", id).order("role").order("created_at"),
    backendClient.from("projects").select("user_id").eq("id", id).maybeSingle(),
  ]);
  const rows = rowsOrThrow<Omit<ProjectMember, "profile">>(members);
  return {
    members: await withProfiles(rows),
    creatorId: project.error ? null : ((project.data as { user_id?: string } | null)?.user_id ?? null),
  };
}

export async function addProjectMember(projectId: string, userId: string): Promise<ProjectMember> {
  const row = await callOfficeRpc<Omit<ProjectMember, "profile">>("add_project_member", {
    p_project_id: requireProject(projectId),
    p_user_id: userId,
  });
  const [member] = await withProfiles([row]);
  return member;
}

export const removeProjectMember = (memberId: string) =>
  callOfficeRpc("remove_project_member", { p_member_id: memberId });

export const setProjectMemberRole = (memberId: string, role: ProjectMember["role"]) =>
  callOfficeRpc("set_project_member_role", { p_member_id: memberId, p_role: role });

export const setMemberTaskApproval = (projectId: string, userId: string, required: boolean) =>
  callOfficeRpc("set_project_member_task_approval", {
    p_project_id: requireProject(projectId),
    p_user_id: userId,
    p_required: required,
  });

export const setMemberTaskAiReview = (projectId: string, userId: string, required: boolean) =>
  callOfficeRpc("set_project_member_task_ai_review", {
    p_project_id: requireProject(projectId),
    p_user_id: userId,
    p_required: required,
  });

export const setMemberMergePermission = (
  projectId: string,
  userId: string,
  permission: MergePermission,
  allowed: boolean,
) =>
  callOfficeRpc("set_project_member_merge_permission", {
    p_project_id: requireProject(projectId),
    p_user_id: userId,
    p_permission: permission,
    p_allowed: allowed,
  });

export const setMemberColumnPermission = (projectId: string, userId: string, column: string, allowed: boolean) =>
  callOfficeRpc("set_project_member_column_permission", {
    p_project_id: requireProject(projectId),
    p_user_id: userId,
    p_column: column,
    p_allowed: allowed,
  });

/** Refuses, with the backend's message, when the caller may not move tasks into the column. */
export const checkProjectColumnPermission = (projectId: string, column: string) =>
  callOfficeRpc("check_project_column_permission", { p_project_id: requireProject(projectId), p_column: column });

/** Refuses when the caller may not merge into the branch (the primary one needs the member's merge right). */
export const checkProjectMergePermission = (projectId: string, targetBranch: string) =>
  callOfficeRpc("check_project_merge_permission", {
    p_project_id: requireProject(projectId),
    p_target_branch: targetBranch,
  });
