// The backend calls on runner records, grants and task pins.
import { backendClient, callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import {
  isRunnerOnline,
  runnerEntryOf,
  sortRunners,
  textList,
  type DesktopRunnerEntry,
  type OwnDesktopRunner,
  type RunnerIsolation,
} from "../model/runners";

type BackendFailure = { message?: unknown } | null | undefined;

function failureText(error: BackendFailure, fallbackKey: string | null): string {
  const message = typeof error?.message === "string" ? error.message.trim() : "";
  return message || (fallbackKey ? translate(fallbackKey) : "");
}

function raise(error: BackendFailure, fallbackKey: string | null): never {
  throw new Error(failureText(error, fallbackKey));
}

async function rpc<T>(name: string, args: Record<string, unknown>, fallbackKey: string): Promise<T> {
  try {
    return await callOfficeRpc<T>(name, args);
  } catch (failure) {
    raise(failure as BackendFailure, fallbackKey);
  }
}

export interface RunnerRegistration {
  deviceId: string;
  label: string;
  platform: string;
  sharedAccountIds?: readonly string[];
  providers?: readonly string[];
  remoteProviders?: readonly string[];
  projectIds?: readonly string[];
  isolation?: RunnerIsolation;
}

/** Registers or refreshes this computer; answers its runner id. */
export async function touchDesktopRunner(registration: RunnerRegistration): Promise<string> {
  const answer = await rpc<{ desktop_runner?: { id?: unknown } } | null>(
    "touch_desktop_runner",
    {
      p_device_id: registration.deviceId,
      p_label: registration.label,
      p_platform: registration.platform,
      p_shared_account_ids: registration.sharedAccountIds ?? [],
      p_providers: registration.providers ?? [],
      p_remote_providers: registration.remoteProviders ?? [],
      p_project_ids: registration.projectIds ?? [],
      p_isolation: registration.isolation ?? "none",
    },
    "runners.registerFailed",
  );
  const id = answer?.desktop_runner?.id;
  if (typeof id !== "string" || id === "") throw new Error(translate("runners.registerFailed"));
  return id;
}

export async function releaseDesktopRunner(deviceId: string): Promise<void> {
  await rpc("release_desktop_runner", { p_device_id: deviceId }, "runners.releaseFailed");
}

export async function setTaskDesktopRunner(taskId: string, runnerId: string | null): Promise<void> {
  await rpc("set_task_desktop_runner", { p_task_id: taskId, p_runner_id: runnerId }, "runners.pinFailed");
}

export async function loadTaskDesktopRunner(taskId: string): Promise<string | null> {
  const { data, error } = await backendClient.from("tasks").select("desktop_runner_id").eq("id", taskId).maybeSingle();
  const id = (data as { desktop_runner_id?: unknown } | null)?.desktop_runner_id;
  return !error && typeof id === "string" && id !== "" ? id : null;
}

export async function loadOwnDesktopRunners(userId: string): Promise<OwnDesktopRunner[]> {
  const { data, error } = await backendClient
    .from("desktop_runners")
    .select("id, device_id, label, platform, last_seen, project_ids, providers")
    .eq("user_id", userId);
  if (error) raise(error, "runners.loadOwnFailed");
  return ((data ?? []) as Array<Record<string, unknown>>).flatMap((row) => {
    const entry = runnerEntryOf({ ...row, user_id: userId }, userId);
    return entry ? [{ ...entry }] : [];
  });
}

export async function loadUnavailableUserIds(accountId: string): Promise<string[]> {
  try {
    return textList(await callOfficeRpc("account_unavailable_user_ids", { p_account_id: accountId }));
  } catch {
    return [];
  }
}

async function loadOwnerNames(ownerIds: readonly string[]): Promise<Map<string, string>> {
  const { data } = await backendClient
    .from("profiles")
    .select("id, full_name, email")
    .in("id", [...ownerIds]);
  const names = new Map<string, string>();
  for (const row of (data ?? []) as Array<{ id: string; full_name?: unknown; email?: unknown }>) {
    const name = typeof row.full_name === "string" ? row.full_name.trim() : "";
    const email = typeof row.email === "string" ? row.email.trim() : "";
    names.set(row.id, name || email);
  }
  return names;
}

export interface RunnerReadOptions {
  accountId: string;
  includeOwnUserId?: string | null;
  grantedOwnerIds?: readonly string[];
  excludeUserId?: string | null;
  includeUnavailableOwners?: boolean;
}

const RUNNER_COLUMNS =
  "id, user_id, device_id, label, platform, last_seen, providers, remote_providers, project_ids, shared_account_ids, isolation";

// Ids go into a filter expression, so only well-formed ids are kept.
const ID_SHAPE = /^[0-9a-f-]{1,64}$/i;

/** The online runners of an account a reader may see, with their owners' names. */
export async function loadDesktopRunners(options: RunnerReadOptions): Promise<DesktopRunnerEntry[]> {
  const own = options.includeOwnUserId ?? null;
  const granted = [...new Set((options.grantedOwnerIds ?? []).filter((id) => id && id !== own))];
  const clauses = [`shared_account_ids.cs.{${options.accountId}}`];
  if (own) clauses.push(`user_id.eq.${own}`);
  if (granted.length > 0) clauses.push(`user_id.in.(${granted.join(",")})`);
  if (![options.accountId, own ?? "", ...granted].every((id) => id === "" || ID_SHAPE.test(id))) {
    throw new Error(translate("runners.loadSharedFailed"));
  }
  const [read, unavailable] = await Promise.all([
    backendClient.from("desktop_runners").select(RUNNER_COLUMNS).or(clauses.join(",")),
    options.includeUnavailableOwners ? Promise.resolve([]) : loadUnavailableUserIds(options.accountId),
  ]);
  if (read.error) raise(read.error, "runners.loadSharedFailed");
  const now = Date.now();
  const kept = ((read.data ?? []) as Array<Record<string, unknown>>).flatMap((row) => {
    const entry = runnerEntryOf(row, own);
    if (!entry || entry.user_id === options.excludeUserId || !isRunnerOnline(entry.last_seen, now)) return [];
    const mine = entry.user_id === own;
    // Other members' work runs on a teammate's computer only inside a container.
    if (!mine && entry.isolation !== "container") return [];
    if (!mine && unavailable.includes(entry.user_id)) return [];
    return [entry];
  });
  if (kept.length === 0) return [];
  const names = await loadOwnerNames([...new Set(kept.map((entry) => entry.user_id))]);
  return sortRunners(kept.map((entry) => ({ ...entry, owner_name: names.get(entry.user_id) ?? "" })));
}

export async function loadRunnerLabels(runnerIds: readonly string[]): Promise<Map<string, string>> {
  const ids = [...new Set(runnerIds.filter((id) => id))];
  const labels = new Map<string, string>();
  if (ids.length === 0) return labels;
  const { data } = await backendClient.from("desktop_runners").select("id, label").in("id", ids);
  for (const row of (data ?? []) as Array<{ id?: unknown; label?: unknown }>) {
    if (typeof row.id === "string" && typeof row.label === "string" && row.label) labels.set(row.id, row.label);
  }
  return labels;
}

export async function loadRunGrantOwners(userId: string | null | undefined): Promise<string[]> {
  if (!userId) return [];
  const { data, error } = await backendClient.from("desktop_run_grants").select("owner_id").eq("grantee_id", userId);
  if (error) raise(error, null);
  return textList((data ?? []).map((row: { owner_id?: unknown }) => row.owner_id));
}

export async function loadRunGrantees(userId: string): Promise<string[]> {
  const { data, error } = await backendClient.from("desktop_run_grants").select("grantee_id").eq("owner_id", userId);
  if (error) raise(error, null);
  return textList((data ?? []).map((row: { grantee_id?: unknown }) => row.grantee_id));
}

export async function hasRunGrant(ownerId: string | null | undefined, granteeId: string | null | undefined) {
  if (!ownerId || !granteeId) return false;
  if (ownerId === granteeId) return true;
  const { data, error } = await backendClient
    .from("desktop_run_grants")
    .select("grantee_id")
    .eq("owner_id", ownerId)
    .eq("grantee_id", granteeId)
    .maybeSingle();
  return !error && data !== null;
}

export async function grantRunnerAccess(ownerId: string, granteeId: string): Promise<void> {
  const { error } = await backendClient.from("desktop_run_grants").insert({ owner_id: ownerId, grantee_id: granteeId });
  if (error) raise(error, null);
}

export async function revokeRunnerAccess(ownerId: string, granteeId: string): Promise<void> {
  const { error } = await backendClient
    .from("desktop_run_grants")
    .delete()
    .eq("owner_id", ownerId)
    .eq("grantee_id", granteeId);
  if (error) raise(error, null);
}
