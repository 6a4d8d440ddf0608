// The account's members, their roles and permissions, and the team page.
export * from "./model/permissions";
export { useAccountMembers, useMemberPermissions } from "./model/useAccountMembers";
export { TeamAdminPage } from "./components/TeamAdminPage";
