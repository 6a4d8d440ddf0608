// The agent command-line tools of this computer: install and sign-in typed
// into the embedded terminal, default model and logout.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export { AgentRuntimesPanel } from "./components/AgentRuntimesPanel";
// The page loads when first shown.
export const AgentSettingsPage = preloadableLazy(() =>
  import("./components/AgentSettingsPage").then((module) => module.AgentSettingsPage),
);
