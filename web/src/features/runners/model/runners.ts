// Desktop runners as the web UI keeps them after reading, and the pure
// decisions around them: who is online, how a runner is labelled, which
// runner a task's pin names and whose runners a user may send work to.

export const RUNNER_ONLINE_MS = 45_000;
export const RUNNER_REFRESH_MS = 15_000;

export type RunnerIsolation = "container" | "os-sandbox" | "none";

export interface DesktopRunnerEntry {
  id: string;
  user_id: string;
  device_id: string;
  label: string;
  platform: string | null;
  last_seen: string;
  isolation: RunnerIsolation;
  providers: string[];
  project_ids: string[];
  shared_account_ids: string[];
  owner_name: string;
}

export type OwnDesktopRunner = Pick<
  DesktopRunnerEntry,
  "id" | "device_id" | "label" | "platform" | "last_seen" | "providers"
> & {
  project_ids: string[];
};

type Labelled = { id: string; label: string; platform?: string | null; device_id?: string; owner_name?: string | null };

export function isolationKind(value: unknown): RunnerIsolation {
  return value === "container" || value === "os-sandbox" ? value : "none";
}

export function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

/** A runner row as read, for the given reader; null when it lacks what every entry needs. */
export function runnerEntryOf(row: Record<string, unknown>, readerId: string | null): DesktopRunnerEntry | null {
  const { id, user_id: owner, device_id: device, label, last_seen: lastSeen } = row;
  if (!nonEmptyText(id) || !nonEmptyText(owner) || !nonEmptyText(device) || !nonEmptyText(label)) return null;
  if (!nonEmptyText(lastSeen)) return null;
  const own = readerId !== null && owner === readerId;
  return {
    id,
    user_id: owner,
    device_id: device,
    label,
    platform: typeof row.platform === "string" && row.platform !== "" ? row.platform : null,
    last_seen: lastSeen,
    isolation: isolationKind(row.isolation),
    // The owner sees what the computer offers them; everybody else what it offers other members.
    providers: textList(own ? row.providers : row.remote_providers),
    project_ids: textList(row.project_ids),
    shared_account_ids: textList(row.shared_account_ids),
    owner_name: "",
  };
}

export function isRunnerOnline(lastSeen: string | null | undefined, now = Date.now()): boolean {
  const seen = Date.parse(lastSeen ?? "");
  return Number.isFinite(seen) && now - seen < RUNNER_ONLINE_MS;
}

const byLabel = new Intl.Collator("it");

export function sortRunners<T extends { id: string; label: string }>(runners: readonly T[]): T[] {
  return [...runners].sort((a, b) => byLabel.compare(a.label, b.label) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export function onlineRunners<T extends { id: string; label: string; last_seen: string }>(
  runners: readonly T[],
  now = Date.now(),
): T[] {
  return sortRunners(runners.filter((runner) => isRunnerOnline(runner.last_seen, now)));
}

export function runnerProjectIds(runner: { project_ids?: unknown }): string[] {
  return textList(runner.project_ids).filter((id) => id !== "");
}

export function runnersForProjects<T extends { project_ids?: unknown }>(
  runners: readonly T[],
  projectIds: readonly string[],
): T[] {
  if (projectIds.length === 0) return [];
  return runners.filter((runner) => runnerProjectIds(runner).some((id) => projectIds.includes(id)));
}

export function runnerProjectsAmong(runner: { project_ids?: unknown }, projectIds: readonly string[]): string[] {
  const served = new Set(runnerProjectIds(runner));
  return projectIds.filter((id) => served.has(id));
}

/** A runner's label, told apart from others of the same name by platform, device and owner. */
export function runnerDisplayLabel(runner: Labelled, runners: readonly Labelled[]): string {
  const platform = runner.platform ?? "";
  const sameLabel = runners.filter((other) => other.label === runner.label);
  let text = runner.label;
  if (sameLabel.length >= 2) {
    const samePlatform = sameLabel.filter((other) => (other.platform ?? "") === platform);
    const parts = [runner.label];
    if (platform) parts.push(platform);
    if (samePlatform.length >= 2) parts.push((runner.device_id ?? "").slice(0, 4));
    text = parts.join(" · ");
  }
  const owner = (runner.owner_name ?? "").trim();
  return owner ? `${text} · ${owner}` : text;
}

export type PinnedRunnerState<T> = { kind: "any" } | { kind: "use"; runner: T } | { kind: "offline" };

export function pinnedRunnerState<T extends { id: string }>(
  runners: readonly T[],
  pinnedId: string | null | undefined,
): PinnedRunnerState<T> {
  if (!pinnedId) return { kind: "any" };
  const runner = runners.find((entry) => entry.id === pinnedId);
  return runner ? { kind: "use", runner } : { kind: "offline" };
}

export function orderRunnersForPin<T extends { id: string }>(
  runners: readonly T[],
  pinnedId: string | null | undefined,
): { runners: T[]; reason: "pinned-offline" | "no-runtime" } {
  const pinned = pinnedId ? runners.find((entry) => entry.id === pinnedId) : undefined;
  const others = runners.filter((entry) => entry !== pinned);
  return {
    runners: pinned ? [pinned, ...others] : others,
    reason: pinnedId && !pinned ? "pinned-offline" : "no-runtime",
  };
}

export function runnerOwnerAvailable(
  ownerId: string,
  userId: string | null,
  unavailableIds: readonly string[],
): boolean {
  return ownerId === userId || !unavailableIds.includes(ownerId);
}

export function mayUseRunnerOf(
  ownerId: string,
  userId: string | null | undefined,
  grantedOwnerIds: readonly string[],
): boolean {
  if (!userId) return false;
  return ownerId === userId || grantedOwnerIds.includes(ownerId);
}
