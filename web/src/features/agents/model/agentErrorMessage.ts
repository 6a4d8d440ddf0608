import { translate } from "@/platform/i18n/translator";

// First lines of a failed quality review, shown as one translated sentence.
const QUALITY_REVIEW_FAILURES = new Set([
  "Quality control: unresolved defects after bounded review",
  "Quality control: correction made no progress; unresolved defects remain",
]);

/** The display text of any agent or desktop-bridge failure. */
export function agentErrorMessage(error: unknown, fallback: string = translate("workspace.agentsUnavailable")): string {
  return withQualityReviewText(failureText(error) ?? fallback);
}

function failureText(error: unknown): string | undefined {
  if (typeof error === "string") return error.trim() === "" ? undefined : error;
  if (error && typeof error === "object" && "message" in error) {
    const { message } = error as { message: unknown };
    if (typeof message === "string" && message.trim() !== "") return message;
  }
  return undefined;
}

function withQualityReviewText(text: string): string {
  const [firstLine, ...rest] = text.split(/\r?\n/);
  if (!QUALITY_REVIEW_FAILURES.has(firstLine)) return text;
  return [translate("errors.agentQualityReviewFailed"), ...rest].join("\n");
}
