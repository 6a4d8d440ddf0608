import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  mcp: {
    commandMissing: "Enter the MCP server's command",
    commandTooLong: "Command too long",
    argumentTooLong: "Argument too long",
    operationFailed: "MCP operation failed",
    accountUnavailable: "Account not available",
    nameRequired: "Enter a name",
    invalidUrl: "Invalid MCP URL",
    invalidCredentialKey: "Invalid credential name",
    credentialValueRequired: "Enter the credential's value",
    connected: "Connected",
    loggingIn: "Signing in",
    loginUpdated: "Sign-in updated",
    loginDone: "Sign-in completed",
    catalog: {
      filesystem: "Reads and writes files. Add the allowed folder as the last argument.",
      fetch: "Downloads content from public URLs.",
      github: "Repositories, issues and pull requests.",
      braveSearch: "Web search.",
      vercel: "Projects, deployments and logs.",
      supabase: "Projects, database and SQL.",
      firebase: "Projects, Auth, Firestore and Storage.",
      playwright: "Automates the browser with accessible snapshots.",
      agentDesktop: "Automates desktop apps through accessibility. Needs the agent-desktop command installed.",
      maestro: "Interface tests on iOS and Android. Needs the maestro command installed.",
    },
  },
  workspace: {
    mcpActionPrompt:
      "Carry out the requested action for this task using the MCP tools of the server “{{server}}” ({{slug}}).",
    mcpActionVerification:
      "Check the current state of the project's resource before carrying out the action and report the result. Keep the MCP permissions and approvals in place.",
  },
};
