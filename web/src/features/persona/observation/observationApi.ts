// The observation's reads and writes in the hosted backend: the snapshot,
// the open alerts, the latest failed mission and the persona's state row.
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import type { Alert } from "../updates/updates";
import type { ObservationScope, ObservationServices, OfficeSnapshot } from "./observationStore";

const DAY_MS = 86_400_000;
const ALERT_PAGE = 1000;
const WATCHED = ["task_activity_events", "office_brain_alerts", "office_brain_missions", "office_brain_requests"];

type AlertRow = { key: string; payload: unknown; read_at: string | null; created_at: string };

const text = (value: unknown) => (typeof value === "string" ? value : null);

export function alertOfRow(row: AlertRow): Alert {
  const payload = (row.payload && typeof row.payload === "object" ? row.payload : {}) as Record<string, unknown>;
  return {
    key: row.key,
    taskId: text(payload.taskId) ?? text(payload.task_id),
    projectId: text(payload.projectId) ?? text(payload.project_id),
    title: text(payload.title) ?? "",
    body: text(payload.body) ?? "",
    readAt: row.read_at,
    createdAt: row.created_at,
  };
}

function failed(error: { message?: string } | null): never {
  throw new Error(error?.message || "");
}

async function openAlerts({ accountId, userId }: ObservationScope): Promise<Alert[]> {
  const rows: AlertRow[] = [];
  for (let from = 0; ; from += ALERT_PAGE) {
    const { data, error } = await backendClient
      .from("office_brain_alerts")
      .select("key,payload,read_at,created_at")
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .is("resolved_at", null)
      .order("created_at", { ascending: false })
      .order("key", { ascending: false })
      .range(from, from + ALERT_PAGE - 1);
    if (error) failed(error);
    rows.push(...((data ?? []) as AlertRow[]));
    if ((data ?? []).length < ALERT_PAGE) return rows.map(alertOfRow);
  }
}

export const LIVE_OBSERVATION: ObservationServices = {
  async snapshot({ accountId }) {
    const { data, error } = await backendClient.rpc("office_brain_snapshot", { p_account_id: accountId });
    if (error) failed(error);
    return (data ?? {}) as OfficeSnapshot;
  },
  alerts: openAlerts,
  async missionError({ accountId, userId }) {
    const { data, error } = await backendClient
      .from("office_brain_jobs")
      .select("error")
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .eq("kind", "mission")
      .eq("status", "failed")
      .gte("updated_at", new Date(Date.now() - DAY_MS).toISOString())
      .order("updated_at", { ascending: false })
      .limit(1);
    if (error) failed(error);
    return ((data ?? [])[0] as { error: string | null } | undefined)?.error ?? null;
  },
  watch({ accountId }, on) {
    let channel = createUniqueChannel(`office-brain:${accountId}`, backendClient);
    for (const table of WATCHED) {
      channel = channel.on(
        "postgres_changes",
        { event: "*", schema: "public", table, filter: `account_id=eq.${accountId}` },
        table === "office_brain_alerts" ? on.alertsChanged : on.officeChanged,
      );
    }
    subscribeCatchingUp(channel, () => {
      on.alertsChanged();
      on.officeChanged();
    });
    return () => void backendClient.removeChannel(channel);
  },
  async acknowledge({ accountId, userId }, key, at) {
    const { error } = await backendClient
      .from("office_brain_alerts")
      .update({ read_at: at })
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .eq("key", key);
    if (error) failed(error);
  },
  async markBriefed({ accountId, userId }, at) {
    const { error } = await backendClient
      .from("office_brain_state")
      .update({ last_briefed_at: at })
      .eq("account_id", accountId)
      .eq("user_id", userId);
    if (error) failed(error);
  },
};

export type PersonaStateRow = { last_seen_at: string | null; last_briefed_at: string | null };

export async function readPersonaState({ accountId, userId }: ObservationScope): Promise<PersonaStateRow | null> {
  const { data, error } = await backendClient
    .from("office_brain_state")
    .select("last_seen_at,last_briefed_at")
    .eq("account_id", accountId)
    .eq("user_id", userId)
    .maybeSingle<PersonaStateRow>();
  if (error) failed(error);
  return data;
}

/**
 * Records that the user is here: the state row's last_seen_at and time zone,
 * made on the first visit (a row another window made meanwhile is updated).
 */
export async function touchPersonaState({ accountId, userId }: ObservationScope, at: string, timezone: string) {
  const update = () =>
    backendClient
      .from("office_brain_state")
      .update({ last_seen_at: at, timezone })
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .select("user_id");
  const updated = await update();
  if (updated.error) failed(updated.error);
  if ((updated.data ?? []).length > 0) return;
  const inserted = await backendClient
    .from("office_brain_state")
    .insert({ account_id: accountId, user_id: userId, last_seen_at: at, timezone });
  if (!inserted.error) return;
  if (inserted.error.code !== "23505") failed(inserted.error);
  const again = await update();
  if (again.error) failed(again.error);
}
