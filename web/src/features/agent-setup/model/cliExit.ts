import type { AgentCatalog, AgentProvider } from "@/features/agents";

export const CLI_EXIT_MARKER = "FENNICK_CLI_EXIT:";

export type CliAction = "install" | "login";
export type ProviderCardState = "ready" | "login" | "install";

/**
 * The typed text for a command: run in a group, then a line with the marker
 * and its exit status. The echo of this line holds the marker followed by
 * "%s", which the parser does not take for an exit.
 */
export function wrapCliCommand(command: string): string {
  return `{ ${command}; }; printf '\\n${CLI_EXIT_MARKER}%s\\n' "$?"`;
}

const MARKER_PATTERN = new RegExp(`${CLI_EXIT_MARKER}(-?\\d+)`);

/** The exit code after the marker and the text after it, or null while it has not fully arrived. */
export function parseCliExitMarker(text: string): { code: number; rest: string } | null {
  const match = MARKER_PATTERN.exec(text);
  if (!match) return null;
  const end = match.index + match[0].length;
  // Digits at the very end may still continue in the next chunk.
  if (end === text.length) return null;
  return { code: Number(match[1]), rest: text.slice(end) };
}

export function providerCardState(provider: AgentProvider): ProviderCardState {
  if (provider.authenticated) return "ready";
  return provider.auth.cli?.installed ? "login" : "install";
}

export function cliCommandFor(provider: AgentProvider | undefined, action: CliAction): string | null {
  const cli = provider?.auth.cli;
  const command = action === "install" ? cli?.installCommand : cli?.loginCommand;
  return command ? command : null;
}

export function findProvider(catalog: AgentCatalog | null, id: string): AgentProvider | undefined {
  return catalog?.providers.find((provider) => provider.id === id);
}
