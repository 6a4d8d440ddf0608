const PROVIDER_LABELS: Record<string, string> = {
  "claude-code": "Claude Code",
  codex: "Codex",
  gemini: "Gemini",
  cursor: "Cursor",
  copilot: "GitHub Copilot",
};

/** The name a provider id is shown with; unknown ids as they are. */
export function providerLabel(providerId: string): string {
  return Object.hasOwn(PROVIDER_LABELS, providerId) ? PROVIDER_LABELS[providerId] : providerId;
}
