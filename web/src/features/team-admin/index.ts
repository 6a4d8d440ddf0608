// The account's members, their roles and permissions, and the team page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/permissions";
export { useAccountMembers, useMemberPermissions } from "./model/useAccountMembers";
// The page loads when first shown.
export const TeamAdminPage = preloadableLazy(() =>
  import("./components/TeamAdminPage").then((module) => module.TeamAdminPage),
);
