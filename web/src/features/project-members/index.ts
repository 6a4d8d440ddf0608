// A project's members, their roles and their per-member task rules.
export * from "./model/memberRules";
export { useProjectMembers, type ProjectMembersState } from "./model/useProjectMembers";
export { checkProjectColumnPermission, checkProjectMergePermission } from "./api/members";
export { ProjectMembersPanel } from "./components/ProjectMembersPanel";
export { ProjectMembersPage } from "./components/ProjectMembersPage";
