// The desktop application's first-run set-up: git, Docker, Node.js, media
// permissions and agents, shown by the environment gate before the workspace.
export { DesktopSetupWizard } from "./components/DesktopSetupWizard";
