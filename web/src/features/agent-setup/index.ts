// The agent command-line tools of this computer: install and sign-in typed
// into the embedded terminal, default model and logout.
export { AgentRuntimesPanel } from "./components/AgentRuntimesPanel";
export { AgentSettingsPage } from "./components/AgentSettingsPage";
