import { useCallback, useEffect, useSyncExternalStore } from "react";
import { emitTasksChanged } from "@/features/tasks";
import {
  addProjectMember,
  loadProjectMembers,
  removeProjectMember,
  setMemberColumnPermission,
  setMemberMergePermission,
  setMemberTaskAiReview,
  setMemberTaskApproval,
  setProjectMemberRole,
} from "../api/members";
import { withRole, type MergePermission, type ProjectMember } from "./memberRules";
import { createMembersStore } from "./membersStore";

// The project members every view of this window shares.
const membersStore = createMembersStore();

/**
 * The members of a project and the writes that change them. Writes go
 * through the member procedures (the backend enforces who may make them)
 * and patch the shared store, so every view updates together.
 */
export function useProjectMembers(projectId: string | null, currentUserId: string | null, canWriteProjects = false) {
  const entry = useSyncExternalStore(membersStore.subscribe, () => membersStore.get(projectId ?? ""));
  const fetchMembers = useCallback(
    (options: { silent?: boolean } = {}) =>
      projectId ? membersStore.load(projectId, () => loadProjectMembers(projectId), options) : Promise.resolve(),
    [projectId],
  );
  useEffect(() => {
    void fetchMembers();
  }, [fetchMembers]);

  const update = useCallback(
    (change: (members: ProjectMember[]) => ProjectMember[]) => projectId && membersStore.update(projectId, change),
    [projectId],
  );
  const patchMember = useCallback(
    (userId: string, change: (member: ProjectMember) => ProjectMember) =>
      update((members) => members.map((member) => (member.user_id === userId ? change(member) : member))),
    [update],
  );

  const isOwner = entry.members.some((member) => member.user_id === currentUserId && member.role === "owner");
  const id = projectId ?? "";
  return {
    ...entry,
    isOwner,
    canManage: isOwner || canWriteProjects,
    fetchMembers,
    async addMember(userId: string) {
      const added = await addProjectMember(id, userId);
      update((members) => (members.some((member) => member.id === added.id) ? members : [...members, added]));
    },
    async removeMember(memberId: string) {
      await removeProjectMember(memberId);
      update((members) => members.filter((member) => member.id !== memberId));
      await fetchMembers({ silent: true });
    },
    async updateMemberRole(memberId: string, role: ProjectMember["role"]) {
      await setProjectMemberRole(memberId, role);
      update((members) => withRole(members, memberId, role));
      await fetchMembers({ silent: true });
    },
    async updateMemberTaskApproval(userId: string, required: boolean) {
      await setMemberTaskApproval(id, userId, required);
      patchMember(userId, (member) => ({ ...member, task_approval_required: required }));
      emitTasksChanged(id);
    },
    async updateMemberTaskAiReview(userId: string, required: boolean) {
      await setMemberTaskAiReview(id, userId, required);
      patchMember(userId, (member) => ({ ...member, task_ai_review_required: required }));
    },
    async updateMemberMergePermission(userId: string, permission: MergePermission, allowed: boolean) {
      await setMemberMergePermission(id, userId, permission, allowed);
      patchMember(userId, (member) => ({ ...member, [permission]: allowed }));
    },
    async updateMemberColumnPermission(userId: string, column: string, allowed: boolean) {
      await setMemberColumnPermission(id, userId, column, allowed);
      patchMember(userId, (member) => ({
        ...member,
        column_move_permissions: { ...member.column_move_permissions, [column]: allowed },
      }));
    },
  };
}

export type ProjectMembersState = ReturnType<typeof useProjectMembers>;
