import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import {
  mergeReleaseManifest,
  pickDesktopUpdate,
  platformOfUserAgent,
  releasePlatformId,
  releaseUrl,
  type DesktopUpdateOffer,
  type ReleaseList,
} from "./releaseManifest";

/** How this copy was installed: the per-user bundle updates itself, the system package through the package manager. */
export type InstallKind = "bundle" | "package" | "source";

export interface DesktopUpdateInfo {
  installKind: InstallKind;
  releaseBaseUrl: string;
  version: string;
}

export interface DesktopUpdateCheck {
  offer: DesktopUpdateOffer;
  installKind: InstallKind;
}

export function desktopUpdateInfo(): Promise<DesktopUpdateInfo> {
  return invokeDesktop<DesktopUpdateInfo>("desktop_update_info");
}

/** The merged release list; inside the desktop application only the native side may read the manifest. */
export async function fetchReleaseManifest(baseUrl: string): Promise<ReleaseList> {
  const url = releaseUrl(baseUrl, "latest.json");
  let text: string;
  if (isDesktopApp()) {
    text = await invokeDesktop<string>("fetch_desktop_release_manifest", { url });
  } else {
    const response = await fetch(url, { cache: "no-store" });
    if (!response.ok) throw new Error(`Release manifest unavailable (${response.status})`);
    text = await response.text();
  }
  return mergeReleaseManifest(baseUrl, JSON.parse(text));
}

async function cpuArch(): Promise<string | null> {
  try {
    const arch = String(await invokeDesktop<string>("desktop_cpu_arch")).trim();
    return arch || null;
  } catch {
    return null;
  }
}

/** The update this computer could install, or null; outside the desktop application always null. */
export async function checkDesktopUpdate(userAgent = navigator.userAgent): Promise<DesktopUpdateCheck | null> {
  if (!isDesktopApp()) return null;
  const info = await desktopUpdateInfo().catch(() => null);
  if (!info) return null;
  const [releases, arch] = await Promise.all([fetchReleaseManifest(info.releaseBaseUrl), cpuArch()]);
  const offer = pickDesktopUpdate(
    releases,
    info.version || null,
    releasePlatformId(platformOfUserAgent(userAgent), arch),
  );
  return offer ? { offer, installKind: info.installKind } : null;
}
