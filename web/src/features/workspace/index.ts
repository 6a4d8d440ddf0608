// The signed-in workspace: its layout, header, pages and the desktop environment gate.
export { EnvironmentGate } from "./components/EnvironmentGate";
export { preloadWorkspace, workspaceRoutes } from "./routes";
export { prepareWorkspacePath } from "./prepareWorkspacePath";
export { setBackgroundCreativeTable, type BackgroundCreativeTable } from "./model/backgroundCreativeTables";
