import { translate } from "@/platform/i18n/translator";

const COMMAND_LIMIT = 300;
const ARGUMENT_LIMIT = 500;
const TOKEN = /"([^"]*)"|'([^']*)'|(\S+)/g;

/** A command line as the user typed it: quoted runs kept whole. */
export function parseMcpCommand(text: string): { command: string; args: string[] } | { error: string } {
  const tokens = Array.from(text.trim().matchAll(TOKEN), (match) => match[1] ?? match[2] ?? match[3] ?? "").filter(
    Boolean,
  );
  if (!tokens.length) return { error: translate("mcp.commandMissing") };
  const [command, ...args] = tokens;
  if (command.length > COMMAND_LIMIT) return { error: translate("mcp.commandTooLong") };
  if (args.some((arg) => arg.length > ARGUMENT_LIMIT)) return { error: translate("mcp.argumentTooLong") };
  return { command, args };
}

function shellToken(token: string): string {
  return /[\s"]/.test(token) ? `"${token.replace(/"/g, '\\"')}"` : token;
}

/** The command and its arguments as one line to show. */
export function shellCommandLine(command: string, args: readonly string[]): string {
  return [command, ...args].map(shellToken).join(" ");
}

export function mcpErrorMessage(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : typeof error === "string" ? error.trim() : "";
  return message || translate("mcp.operationFailed");
}
