/** The text of a failure: a non-empty text, else a non-empty "message", else the fallback. */
export function errorText(error: unknown, fallback: string): string {
  if (typeof error === "string" && error.trim() !== "") return error.trim();
  if (error && typeof error === "object" && "message" in error) {
    const { message } = error as { message: unknown };
    if (typeof message === "string" && message.trim() !== "") return message.trim();
  }
  return fallback;
}
