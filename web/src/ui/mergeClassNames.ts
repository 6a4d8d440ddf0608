import { twMerge } from "tailwind-merge";

export type ClassValue = string | number | null | undefined | false | ClassValue[] | Record<string, unknown>;

function flatten(value: ClassValue, out: string[]): void {
  if (!value) return;
  if (typeof value === "string" || typeof value === "number") {
    out.push(String(value));
  } else if (Array.isArray(value)) {
    for (const item of value) flatten(item, out);
  } else {
    for (const [name, enabled] of Object.entries(value)) if (enabled) out.push(name);
  }
}

/** Joins class values and lets a later utility class win over a conflicting earlier one. */
export function mergeClassNames(...values: ClassValue[]): string {
  const parts: string[] = [];
  flatten(values, parts);
  return twMerge(parts.join(" "));
}
