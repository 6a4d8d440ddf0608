// The workspace's own code, loaded as one piece once a window needs it: the
// layout, what its pages share and the pages' entry points.
export { WorkspaceLayout } from "./components/WorkspaceLayout";
export { WorkspaceProviders } from "./components/WorkspaceProviders";
export * from "./pages";
