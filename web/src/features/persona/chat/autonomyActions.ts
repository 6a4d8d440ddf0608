// The autonomy actions an answer became (Autopilot's own copy of a proposal,
// prepared for the user's approval or ready for the computer to run), and
// the user's approval of a prepared one.
import { useCallback, useEffect, useState } from "react";
import { z } from "zod";
import { AUTONOMY_ACTION_READY_EVENT, RELAYED_WAKE_EVENTS } from "@/features/autonomy";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

const REREAD_MS = 15_000;
/** States that change no more: a card showing only these needs no reading again. */
const SETTLED_STATES: ReadonlySet<string> = new Set(["completed", "failed", "cancelled"]);

const actionRowSchema = z.object({
  id: z.string(),
  action_index: z.number().int().nullable(),
  status: z.string(),
  run_status: z.string().nullable(),
  result: z.unknown().nullable(),
});
export type AutonomyActionRow = z.infer<typeof actionRowSchema>;

/** What the row shows as its state: the run's own state when it has one. */
export const shownStatus = (row: AutonomyActionRow): string => row.run_status ?? row.status;

/** The row's result as text: a text as it is, a result object by its message. */
export function resultText(row: AutonomyActionRow): string | null {
  const { result } = row;
  if (typeof result === "string") return result.trim() || null;
  if (result && typeof result === "object" && typeof (result as { message?: unknown }).message === "string")
    return (result as { message: string }).message;
  return null;
}

export async function loadMessageActions(messageId: string): Promise<AutonomyActionRow[]> {
  const { data, error } = await backendClient
    .from("office_autonomy_actions")
    .select("id, action_index, status, run_status, result")
    .eq("message_id", messageId)
    .order("created_at");
  if (error) throw new Error(error.message);
  return z.array(actionRowSchema).parse(data ?? []);
}

/**
 * Approves a prepared action: only while it is still prepared, so an
 * approval made in another window changes nothing. The scheduler is woken
 * either way.
 */
export async function approveAutonomyAction(id: string): Promise<void> {
  const { error } = await backendClient
    .from("office_autonomy_actions")
    .update({ approved: true, status: "ready" })
    .eq("id", id)
    .eq("status", "prepared");
  if (error) throw new Error(error.message || translate("autonomy.approvalNotSaved"));
  window.dispatchEvent(new Event(AUTONOMY_ACTION_READY_EVENT));
}

/** True when a row may still change: its state is not one that stays. */
export const mayStillChange = (row: AutonomyActionRow): boolean => !SETTLED_STATES.has(shownStatus(row));

/**
 * The answer's autonomy actions by their place in it; an answer without
 * actions reads none. They are read again at every wake of the scheduler
 * (an approval, a claimed action, a change of tasks or of Autopilot, from any
 * window of this computer) and when the page is shown again; while the page
 * is visible and some action may still change, also every 15 s, for what
 * another computer did.
 */
export function useMessageActionRows(
  messageId: string,
  hasActions: boolean,
): {
  byIndex: ReadonlyMap<number, AutonomyActionRow>;
  reload(): void;
} {
  const [rows, setRows] = useState<AutonomyActionRow[]>([]);
  const [generation, setGeneration] = useState(0);
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  const [settled, setSettled] = useState(false);
  const reload = useCallback(() => setGeneration((value) => value + 1), []);
  useEffect(() => {
    if (!hasActions) return;
    let live = true;
    void loadMessageActions(messageId)
      .then((next) => {
        if (!live) return;
        setRows(next);
        setSettled(next.length > 0 && !next.some(mayStillChange));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [messageId, hasActions, generation]);
  useEffect(() => {
    if (!hasActions) return;
    const onVisibility = () => {
      const shown = document.visibilityState !== "hidden";
      setVisible(shown);
      if (shown) reload();
    };
    document.addEventListener("visibilitychange", onVisibility);
    for (const name of RELAYED_WAKE_EVENTS) window.addEventListener(name, reload);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      for (const name of RELAYED_WAKE_EVENTS) window.removeEventListener(name, reload);
    };
  }, [hasActions, reload]);
  useEffect(() => {
    if (!hasActions || !visible || settled) return;
    const timer = setTimeout(reload, REREAD_MS);
    return () => clearTimeout(timer);
  }, [hasActions, visible, settled, generation, reload]);
  const byIndex = new Map(
    rows.filter((row) => row.action_index !== null).map((row) => [row.action_index!, row] as const),
  );
  return { byIndex, reload };
}
