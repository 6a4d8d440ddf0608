// The missions the persona follows for the user, as the office snapshot
// carries them, and the changes the user can make to one.
import { backendClient } from "@/platform/backend";
import type { Citation } from "./answerMarkup";

export type MissionStatus = "active" | "paused" | "completed";

export type Mission = {
  id: string;
  projectId: string | null;
  goal: string;
  status: MissionStatus;
  summary: string | null;
  /** The sources the summary cites. */
  citations: Citation[];
  lastCheckedAt: string | null;
};

const STATUSES: readonly string[] = ["active", "paused", "completed"];
const text = (value: unknown) => (typeof value === "string" && value.trim() ? value : null);

function citationsOf(value: unknown): Citation[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: Record<string, unknown> | null) => {
    const [id, title, href] = [text(entry?.id), text(entry?.title), text(entry?.href)];
    return id && title && href ? [{ id, title, href }] : [];
  });
}

/** The snapshot's missions that are still followed, of the chosen project when there is one. */
export function openMissions(snapshot: Record<string, unknown> | null, projectId: string | null): Mission[] {
  const rows = Array.isArray(snapshot?.missions) ? (snapshot.missions as Record<string, unknown>[]) : [];
  return rows
    .map((row) => ({
      id: String(row?.id ?? ""),
      projectId: text(row?.project_id),
      goal: text(row?.goal) ?? "",
      status: (STATUSES.includes(String(row?.status)) ? row.status : "active") as MissionStatus,
      summary: text(row?.summary),
      citations: citationsOf(row?.summary_citations),
      lastCheckedAt: text(row?.last_checked_at),
    }))
    .filter((mission) => mission.id && mission.goal && mission.status !== "completed")
    .filter((mission) => !projectId || mission.projectId === projectId);
}

export async function setMissionStatus(id: string, status: MissionStatus): Promise<void> {
  const { error } = await backendClient.from("office_brain_missions").update({ status }).eq("id", id);
  if (error) throw new Error(error.message);
}
