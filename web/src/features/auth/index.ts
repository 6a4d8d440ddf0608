// Sign-in, the session and the account the user works in.
export { AuthProvider, useAuth } from "./components/AuthProvider";
export { WorkspaceGuard } from "./components/Guards";
export { authRoutes, prepareAuthPath } from "./routes";
export { appLinkBase } from "./appLinks";
export { useDesktopAppLinks } from "./desktopAppLinks";
export { offlineProjects, type OfflineProject } from "./settings";
