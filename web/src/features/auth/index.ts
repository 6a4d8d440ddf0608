// Sign-in, the session and the account the user works in.
// Loading this index starts the reset-link watcher (see recoveryLink.ts).
import "./recoveryLink";
export { AuthProvider, useAuth } from "./components/AuthProvider";
export { WorkspaceGuard } from "./components/Guards";
export { authRoutes, prepareAuthPath } from "./routes";
export { lastCurrentAccountId } from "./snapshot";
export { appLinkBase } from "./appLinks";
export { useDesktopAppLinks } from "./desktopAppLinks";
export { offlineProjects, type OfflineProject } from "./settings";
