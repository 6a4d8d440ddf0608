// The creative table for the analysis's prototype: the one remembered on this
// computer when it still fits, else a new one on the current revision.
import { loadPrototypeTableState, startAnalysisPrototypeTable } from "@/features/prototypes";
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import {
  cutTheme,
  prototypeSessionKey,
  readRememberedTable,
  reusableTable,
  type PrototypeTarget,
} from "../model/analysisPrototype";

function remembered(projectId: string) {
  try {
    return readRememberedTable(localStorage.getItem(prototypeSessionKey(projectId)));
  } catch {
    return null;
  }
}

function remember(target: PrototypeTarget, sessionId: string) {
  try {
    localStorage.setItem(prototypeSessionKey(target.projectId), JSON.stringify({ ...target, sessionId }));
  } catch {
    // The table is open all the same; the next visit starts another.
  }
}

/** The creative table's session id for the analysis revision. */
export async function openPrototypeTable(input: PrototypeTarget & { title: string }): Promise<string> {
  const { title, ...target } = input;
  const kept = remembered(target.projectId);
  const state = kept ? await loadPrototypeTableState(kept.sessionId) : null;
  const reused = reusableTable(kept, target, state);
  if (reused) return reused;
  const sessionId = await startAnalysisPrototypeTable({
    ...target,
    title: cutTheme(translate("projectAnalysis.prototypeTheme", { title })),
  });
  remember(target, sessionId);
  return sessionId;
}

/** The version of the project's current plan, or null when it has none. */
export async function loadCurrentPlanVersion(projectId: string): Promise<number | null> {
  const rows = rowsOrThrow(
    await backendClient
      .from("project_plans")
      .select("version")
      .eq("project_id", projectId)
      .order("version", { ascending: false })
      .limit(1),
  ) as Array<{ version: number }>;
  return rows[0]?.version ?? null;
}
