import type { AgentCatalog } from "@/features/agents";
import type { DesktopEnvStatus, MediaPermissions } from "@/features/environment";

export type LocalReason = "missingNode" | "agentsUnknown" | "checking" | "localReady" | "missingAgent";
export type TeamReason = "teamReady" | "teamNeedsLocal" | "missingDocker";

export type SetupReadiness = {
  local: boolean;
  localReason: LocalReason;
  calls: boolean;
  video: boolean;
  sharing: boolean;
  team: boolean;
  teamReason: TeamReason;
  error: string | null;
};

/** What the user can do with this environment, for the summary's cards. */
export function setupReadiness(
  status: DesktopEnvStatus,
  permissions: MediaPermissions,
  catalog: AgentCatalog | null,
  catalogError: string | null,
): SetupReadiness {
  const agentReady = !!catalog?.available && catalog.providers.some((provider) => provider.authenticated);
  const local = status.node.ready && agentReady;
  let localReason: LocalReason;
  if (!status.node.ready) localReason = "missingNode";
  else if (catalogError || (catalog && !catalog.available)) localReason = "agentsUnknown";
  else if (!catalog) localReason = "checking";
  else localReason = agentReady ? "localReady" : "missingAgent";
  const dockerRunning = !!status.docker?.running;
  const calls = permissions.microphone === "granted";
  return {
    local,
    localReason,
    calls,
    video: permissions.camera === "granted",
    sharing: calls && ["granted", "on-demand"].includes(permissions.screen),
    team: local && dockerRunning,
    teamReason: dockerRunning ? (local ? "teamReady" : "teamNeedsLocal") : "missingDocker",
    error: catalogError ?? (catalog && !catalog.available ? (catalog.reason ?? null) : null),
  };
}
