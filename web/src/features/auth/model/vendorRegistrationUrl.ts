import { safeAppPath } from "@/platform/navigation/safeAppPath";

/**
 * Where new users register: the vendor's registration page when the build
 * names one (VITE_PLINTHWICK_REGISTRATION_URL), carrying a safe "redirect"
 * of the current query; null when registration happens in this application.
 */
export function vendorRegistrationUrl(search: string, env: Record<string, unknown> = import.meta.env): string | null {
  const configured = env.VITE_PLINTHWICK_REGISTRATION_URL;
  if (typeof configured !== "string" || configured.trim() === "") return null;
  const address = new URL(configured.trim());
  const redirect = safeAppPath(new URLSearchParams(search).get("redirect"));
  if (redirect) address.searchParams.set("redirect", redirect);
  return address.href;
}
