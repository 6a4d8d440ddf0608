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

const ERROR_TAG = /\[Error:[^\]]*\]/gi;

function errorTags(text: string): string[] {
  return text.match(ERROR_TAG) ?? [];
}

/**
 * An agent's text with an error added: the cleaned text, a blank line, then
 * each distinct error tag of both on its own line; an error without a tag
 * is shown as one.
 */
export function combineTextWithError(text: string, error: unknown): string {
  const message = agentErrorMessage(error, "").trim();
  const own = errorTags(message);
  const errorPart =
    own.length > 0 || !message ? own : [message.startsWith("[Error:") ? message : `[Error: ${message}]`];
  const tags = [...new Set([...errorTags(text), ...errorPart])];
  const cleaned = cleanAgentErrorText(text);
  return [cleaned, tags.join("\n")].filter(Boolean).join("\n\n");
}
