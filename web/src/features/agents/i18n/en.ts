import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  errors: {
    agentPromptInactive: "The model showed no activity for too long. The run was stopped automatically.",
    agentToolInactive: "A tool did not answer for too long. The run was stopped automatically.",
    agentRetryingAfterInactivity: "Retrying after inactivity",
    agentRun: "Error while running the agent",
    agentNoResult: "The agent did not produce a result with this model.",
  },
  workspace: {
    loginFailed: "Sign-in failed",
    tokensPrefix: "Tokens used",
    tokensLine: "Tokens used: {{parts}}",
    tokensTotal: "{{count}} total",
    tokensInput: "↑ {{count}} input",
    tokensOutput: "↓ {{count}} output",
    tokensCacheRead: "R {{count}} cache",
    tokensCacheWrite: "W {{count}} cache write",
    tokensCost: "cost ~${{amount}}",
    tokensMissing: "Tokens used: not reported by the model",
    agentFallbackName: "Agent",
  },
  kanban: {
    reasoning: "Reasoning",
  },
  env: {
    runtimeDesktopOnly: "The local environment is set up in the Plinthwick Office desktop app.",
    nodeSource: {
      custom: "Custom path",
      bundled: "Plinthwick’s Node",
      detected: "This computer’s Node",
      missing: "Node.js not found",
    },
  },
  agentAvatars: {
    spark: "Spark",
    buddy: "Buddy",
    lamp: "Lamp",
    coral: "Coral",
    puff: "Cloud",
    star: "Star",
    owl: "Owl",
    fox: "Fox",
    cat: "Cat",
    bunny: "Bunny",
    panda: "Panda",
    dragon: "Dragon",
    wizard: "Wizard",
    bot: "Robot",
    rocket: "Rocket",
    code: "Code",
    visor: "Visor",
    droid: "Droid",
    nebula: "Nebula",
    alien: "Alien",
  },
  agentSettings: {
    agentNotFound: "Agent not found",
  },
};
