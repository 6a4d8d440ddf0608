// A scheme such as "javascript:" or "https:" at the very start.
const URL_SCHEME = /^[a-z0-9+.-]+:/i;

/**
 * The in-app path to open after sign-in, or null when the value could lead
 * anywhere else (absolute or protocol-relative URLs, backslash tricks).
 */
export function safeAppPath(value: string | null | undefined): string | null {
  const path = (value ?? "").trim();
  if (!path.startsWith("/")) return null;
  if (path.startsWith("//") || path.startsWith("/\\")) return null;
  if (path.includes("\\")) return null;
  if (URL_SCHEME.test(path)) return null;
  return path;
}

function withRedirect(base: string, path: string): string {
  const safe = safeAppPath(path);
  return safe ? `${base}?redirect=${encodeURIComponent(safe)}` : base;
}

/** "/login", carrying the path to come back to when it is safe. */
export function loginPathWithRedirect(path: string): string {
  return withRedirect("/login", path);
}

/** "/register", carrying the path to come back to when it is safe. */
export function registerPathWithRedirect(path: string): string {
  return withRedirect("/register", path);
}
