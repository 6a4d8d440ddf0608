// The persona's briefing of a project: the payload of the newest completed
// "briefing" job, whether a newer one is still being prepared, and the
// marker of the last briefing the user saw.
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { PersistedSetting } from "@/platform/store/persistedSetting";
import type { Citation } from "../chat/answerMarkup";

export type Briefing = { content: string; citations: Citation[]; generatedAt: string };

export type BriefingJob = { status: string; error: string | null; payload: unknown };

export type BriefingState = { briefing: Briefing | null; updating: boolean; error: string | null };

export const NO_BRIEFING: BriefingState = { briefing: null, updating: false, error: null };

const STILL_COMING = new Set(["pending", "running", "cancelled"]);

function isCitation(value: unknown): value is Citation {
  const item = value as Citation | null;
  return typeof item?.id === "string" && typeof item.title === "string" && typeof item.href === "string";
}

/** The briefing a completed job carries, or null when it has none. */
export function briefingOf(job: BriefingJob | null): Briefing | null {
  const payload = job?.payload as { answer?: { content?: unknown; citations?: unknown }; generatedAt?: unknown } | null;
  const content = payload?.answer?.content;
  if (typeof content !== "string" || !content.trim() || typeof payload?.generatedAt !== "string") return null;
  const citations = Array.isArray(payload.answer?.citations) ? payload.answer.citations.filter(isCitation) : [];
  return { content, citations, generatedAt: payload.generatedAt };
}

/** What the panel shows from the newest briefing job and the newest completed one. */
export function briefingStateOf(newest: BriefingJob | null, completed: BriefingJob | null): BriefingState {
  return {
    briefing: briefingOf(completed),
    updating: !newest || STILL_COMING.has(newest.status),
    error: newest?.status === "failed" ? newest.error || translate("projectOverview.briefingUnavailable") : null,
  };
}

/** A failed read keeps the briefing shown and stops "updating". */
export function briefingReadFailed(previous: BriefingState, failure: unknown): BriefingState {
  const message = failure instanceof Error && failure.message ? failure.message : null;
  return {
    briefing: previous.briefing,
    updating: false,
    error: message ?? translate("projectOverview.briefingUnavailable"),
  };
}

export type BriefingScope = { accountId: string; userId: string; projectId: string };

export async function readBriefingJobs(scope: BriefingScope): Promise<[BriefingJob | null, BriefingJob | null]> {
  const jobs = (completedOnly: boolean) => {
    const query = backendClient
      .from("office_brain_jobs")
      .select("status,error,payload")
      .eq("account_id", scope.accountId)
      .eq("user_id", scope.userId)
      .eq("project_id", scope.projectId)
      .eq("kind", "briefing");
    return (completedOnly ? query.eq("status", "completed") : query).order("created_at", { ascending: false }).limit(1);
  };
  const [newest, completed] = await Promise.all([jobs(false), jobs(true)]);
  const failure = newest.error ?? completed.error;
  if (failure) throw new Error(failure.message || translate("projectOverview.briefingUnavailable"));
  const first = (rows: unknown[] | null) => ((rows ?? [])[0] as BriefingJob | undefined) ?? null;
  return [first(newest.data), first(completed.data)];
}

/**
 * Asks for a briefing of the project: the backend queues a job unless one is
 * open or the newest is still fresh, and this user's computer runs it with
 * the other office jobs.
 */
export async function requestBriefing(scope: BriefingScope): Promise<void> {
  const { error } = await backendClient.rpc("office_brain_request_briefing", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_timezone: Intl.DateTimeFormat().resolvedOptions().timeZone ?? null,
  });
  if (error) throw new Error(error.message || translate("projectOverview.briefingUnavailable"));
}

/** The generatedAt of the last briefing the user saw, per account, user and project (the setting's scope). */
export const briefingSeen: PersistedSetting<string | null> = {
  key: "plinthwick:project-briefing-seen:v1",
  event: "plinthwick:project-briefing-seen-changed",
  structured: true,
  parse: (raw) => raw || null,
  serialize: (value) => value ?? "",
};

export const briefingSeenScope = ({ accountId, userId, projectId }: BriefingScope) =>
  `${accountId}:${userId}:${projectId}`;
