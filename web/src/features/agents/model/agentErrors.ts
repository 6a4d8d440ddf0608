import { agentErrorMessage } from "./agentErrorMessage";

export { agentErrorMessage };

/** The translated sentence for a failed quality review (first line), other texts unchanged. */
export function rewriteQualityControlError(text: string): string {
  return text.trim() ? agentErrorMessage(text) : text;
}

export const TRANSPORT_NOISE_PATTERNS = [
  "bridge connection lost",
  "network connection lost",
  "resource_exhausted",
  "retries exhausted",
] as const;

/** Whether a failure is the transport's noise rather than the agent's own answer. */
export function isTransportFailureText(error: unknown): boolean {
  const text = agentErrorMessage(error, "").toLowerCase();
  return TRANSPORT_NOISE_PATTERNS.some((pattern) => text.includes(pattern));
}

const NOISE: RegExp[] = [
  /\[Error:[^\]]*\]/gi,
  /(?:bridge|network) connection lost\.?/gi,
  /(?:Connect error|resource_exhausted)[^\n]*/gi,
  /Error \(retries exhausted\)\.?/gi,
  /^[ \t]*Error:[ \t]*$/gim,
];

/** An agent's text without the transport's error noise around it. */
export function cleanAgentErrorText(text: string): string {
  let cleaned = text;
  for (const pattern of NOISE) cleaned = cleaned.replace(pattern, "");
  return cleaned.replace(/\n{3,}/g, "\n\n").trim();
}
