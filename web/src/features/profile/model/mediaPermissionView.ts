// How a permission state reads on the profile's media section.
import type { MediaKind, MediaPermissionState } from "@/features/environment";

/** The badge of a state, and the hint it calls for: the system settings where access is refused. */
export function mediaPermissionView(
  kind: MediaKind,
  state: MediaPermissionState,
): { badgeKey: string; hintKey: string | null } {
  const refused = state === "denied" || state === "restricted";
  const hintKey = refused
    ? "profile.mediaSettingsHint"
    : kind === "screen" && state === "on-demand"
      ? "desktop.permission.screenOnDemand"
      : null;
  return { badgeKey: `desktop.permission.${state}`, hintKey };
}
