// A project's members, their roles and their per-member task rules.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/memberRules";
export { useProjectMembers, type ProjectMembersState } from "./model/useProjectMembers";
export { checkProjectColumnPermission, checkProjectMergePermission } from "./api/members";
export { ProjectMembersPanel } from "./components/ProjectMembersPanel";
// The page loads when first shown.
export const ProjectMembersPage = preloadableLazy(() =>
  import("./components/ProjectMembersPage").then((module) => module.ProjectMembersPage),
);
