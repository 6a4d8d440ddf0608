import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  desktop: {
    guideInstall: "Install",
    guideInstallBody: "Install the AI provider's CLI in the built-in terminal.",
    guideLogin: "Sign in",
    guideLoginBody: "Connect the CLI to your account: the browser opens for the sign-in.",
    guideModel: "Choose the model",
    guideModelBody: "Choose the default model for task runs.",
    noDefaultModel: "No default model: pick one on a ready CLI.",
    agentsReadyCount: "{{ready}} of {{total}} ready",
    agentsUnavailable: "Could not read the CLIs: {{reason}}",
    agentsLoading: "Checking the installed CLIs…",
    agentWatching: "Waiting for it to finish…",
    agentLoginDetails: "Sign-in details",
    agentDefault: "Default",
    agentReady: "Ready",
    agentNeedsLogin: "To connect",
    agentMissing: "To install",
    agentStepInstall: "Step 1 · install the CLI",
    agentStepLogin: "Step 2 · sign in with your account",
    geminiLoginHint: "Choose the Google sign-in when the CLI asks.",
    copilotLoginHint: "Copy the code shown and paste it on the GitHub page.",
    agentLoginHint: "Finish signing in in the browser that opens.",
    agentLogin: "Sign in",
    agentInstall: "Install",
    agentErrorLog: "Error log",
    agentDocs: "Guide",
    agentReadyHint: "Ready for task runs.",
    agentUseAsDefault: "Use as default",
    agentPickModel: "Default model of {{name}}",
  },
  workspace: {
    defaultModelLabel: "Default model:",
    cliNoMcp: "This CLI does not receive the project's MCP servers.",
  },
  terminal: {
    title: "Terminal",
    readOnlyHint: "Read-only log of the failed operation.",
  },
};
