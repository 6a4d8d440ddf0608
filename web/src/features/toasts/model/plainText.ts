import { isValidElement, type ReactNode } from "react";

/** The visible text of a title or description given as elements. */
export function plainText(node: unknown): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (typeof node === "function") return plainText((node as () => ReactNode)());
  if (Array.isArray(node)) return node.map(plainText).join("");
  if (isValidElement(node)) return plainText((node.props as { children?: ReactNode }).children);
  return "";
}
