import { isDesktopApp } from "@/platform/shell/desktop";

/**
 * The address at which links in e-mails open the application. A browser
 * page is its own origin; the desktop window's origin is the application's
 * private scheme, which a mail client cannot open, so its links go to the
 * public web address of the build (VITE_PLINTHWICK_PUBLIC_APP_URL), or,
 * without one, to the backend's own site address (by leaving it unset).
 */
export function appLinkBase(env: Record<string, unknown> = import.meta.env): string | null {
  if (!isDesktopApp()) return window.location.origin;
  const configured = env.VITE_PLINTHWICK_PUBLIC_APP_URL;
  return typeof configured === "string" && configured.trim() !== "" ? configured.trim().replace(/\/+$/, "") : null;
}

/** The full address of an in-app path for an e-mail link, or undefined to let the backend choose. */
export function appLinkTo(path: string): string | undefined {
  const base = appLinkBase();
  return base ? base + path : undefined;
}
