import { useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import {
  analyzeTaskDraft,
  analyzeTaskWithAgent,
  streamReviewEvent,
  type StoredAiReview,
} from "@/features/task-approvals";
import type { DraftReviewRegistration } from "@/features/tasks";
import { draftFingerprint, type TaskDraft } from "./draft";

export interface DraftReviewInput {
  draft: TaskDraft;
  userId: string;
  accountId: string;
  reviewerId: string | null;
  localPath: string | null;
}

type Kept = { fingerprint: string; review: StoredAiReview };
type Running = { fingerprint: string; controller: AbortController };

function failureText(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("taskApproval.failed");
}

function reviewDraft(draft: TaskDraft) {
  return {
    name: draft.name.trim(),
    description: draft.description.trim(),
    review_checklist: draft.review_checklist.map((item) => ({ text: item.text.trim() })),
  };
}

/**
 * The AI pre-review of the draft being written: run on demand, kept with the
 * draft's fingerprint (current while neither the draft nor its reviewer
 * changes), aborted when the draft changes or the dialog goes.
 */
export function useDraftReview(input: DraftReviewInput) {
  const { draft, userId, accountId, reviewerId, localPath } = input;
  const fingerprint = draftFingerprint(draft, reviewerId, localPath);
  const [kept, setKept] = useState<Kept | null>(null);
  const [running, setRunning] = useState<Running | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef(running);
  latest.current = running;

  // A review running for another draft is of no use any more.
  useEffect(() => {
    if (latest.current && latest.current.fingerprint !== fingerprint) {
      latest.current.controller.abort();
      setRunning(null);
    }
    setFailure(null);
  }, [fingerprint]);
  useEffect(() => () => latest.current?.controller.abort(), []);

  const run = async () => {
    if (running || !reviewerId || !draft.projectId) return;
    const controller = new AbortController();
    const mine = { fingerprint, controller };
    setRunning(mine);
    setFailure(null);
    try {
      const review = await analyzeTaskDraft({
        userId,
        accountId,
        projectId: draft.projectId,
        agentId: reviewerId,
        draft: reviewDraft(draft),
        signal: controller.signal,
      });
      if (!controller.signal.aborted) setKept({ fingerprint, review });
    } catch (caught) {
      if (!controller.signal.aborted) setFailure(failureText(caught));
    } finally {
      setRunning((current) => (current === mine ? null : current));
    }
  };

  /** What the created task's pre-review becomes: the review kept, or one run in the background for the new task. */
  const registration = (): DraftReviewRegistration => {
    if (kept && kept.fingerprint === fingerprint) return { kind: "finished", review: kept.review };
    const asked = { ...draft };
    const agentId = reviewerId ?? "";
    return {
      kind: "run",
      run: (taskId, sink) =>
        analyzeTaskWithAgent({
          userId,
          accountId,
          projectId: asked.projectId ?? "",
          taskId,
          version: 1,
          agentId,
          draft: reviewDraft(asked),
          signal: new AbortController().signal,
          onEvent: (event) => streamReviewEvent(event, sink),
        }),
    };
  };

  return {
    review: kept?.review ?? null,
    current: kept !== null && kept.fingerprint === fingerprint,
    stale: kept !== null && kept.fingerprint !== fingerprint,
    reviewing: running !== null,
    failure,
    run,
    registration,
  };
}
