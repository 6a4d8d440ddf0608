// The vendor's public site is a setting of the build; a build that names
// none links to this placeholder domain.
const DEFAULT_VENDOR_SITE_URL = "https://plinthwick.example";

/** The vendor's public web site (VITE_VENDOR_SITE_URL), without a trailing slash. */
export function vendorSiteUrl(env: Record<string, unknown> = import.meta.env): string {
  const configured = env.VITE_VENDOR_SITE_URL;
  const address =
    typeof configured === "string" && configured.trim() !== "" ? configured.trim() : DEFAULT_VENDOR_SITE_URL;
  return address.replace(/\/+$/, "");
}

/** The vendor's page about the desktop application. */
export function vendorDesktopAppUrl(env: Record<string, unknown> = import.meta.env): string {
  return vendorSiteUrl(env) + "/app-desktop";
}
