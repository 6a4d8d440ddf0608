/**
 * The backend's JSON and text columns refuse the NUL character, so it is
 * written as the six characters "\u0000" (a literal "\u0000" in the text
 * reads back the same way).
 */
export function withoutNul(text: string): string {
  return text.replaceAll("\u0000", "\\u0000");
}

/** Every text and every key of a JSON value with its NULs written out. */
export function jsonWithoutNul(value: unknown): unknown {
  if (typeof value === "string") return withoutNul(value);
  if (Array.isArray(value)) return value.map(jsonWithoutNul);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [withoutNul(key), jsonWithoutNul(item)]));
  }
  return value;
}
