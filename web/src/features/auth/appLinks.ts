import { isDesktopApp } from "@/platform/shell/desktop";

/** The desktop application's own link scheme; its desktop entry registers it, so a mail link opens the app. */
export const DESKTOP_LINK_BASE = "plinthwick://app";

/**
 * The address at which links in e-mails open the application. A browser
 * page is its own origin; the desktop window's links go to the public web
 * address of the build (VITE_PLINTHWICK_PUBLIC_APP_URL) when there is one,
 * else to the application's own scheme, which hands them to this window.
 */
export function appLinkBase(env: Record<string, unknown> = import.meta.env): string {
  if (!isDesktopApp()) return window.location.origin;
  const configured = env.VITE_PLINTHWICK_PUBLIC_APP_URL;
  return typeof configured === "string" && configured.trim() !== ""
    ? configured.trim().replace(/\/+$/, "")
    : DESKTOP_LINK_BASE;
}

/** The full address of an in-app path for an e-mail link. */
export function appLinkTo(path: string): string {
  return appLinkBase() + path;
}
