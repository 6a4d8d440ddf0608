import { useEffect, useState, type ReactNode } from "react";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import type { AccountAgent } from "@/features/agents";
import { projectFolderOf } from "@/features/project-settings";
import { registerDraftReview } from "@/features/tasks";
import { readDraftReviewContext } from "../api/draftContext";
import { draftApprovalIssues, draftGate, type DraftReviewContext, type TaskDraft } from "../model/draft";
import { useDraftReview } from "../model/useDraftReview";
import { DraftReviewBlock } from "./DraftReviewBlock";

type ContextState = "loading" | "failed" | DraftReviewContext;

/** What the project's rules ask of a draft by the signed-in user, read again when the project changes. */
function useDraftReviewContext(projectId: string | null): ContextState {
  const [context, setContext] = useState<ContextState>("loading");
  useEffect(() => {
    setContext("loading");
    if (!projectId) return;
    let live = true;
    readDraftReviewContext(projectId).then(
      (found) => live && setContext(found),
      () => live && setContext("failed"),
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  return context;
}

export type GateDecision =
  /** Not now: the texts to show (none when the review it started speaks for itself). */
  | { kind: "stop"; messages: string[] }
  /** Create; a failed create calls `unregister` so the registered review does not outlive the draft. */
  | { kind: "go"; unregister(): void };

export interface DraftGateInput {
  draft: TaskDraft;
  accountId: string;
  userId: string;
  /** The account's agents, null while they load. */
  agents: readonly AccountAgent[] | null;
  /** Where the review block's own button reports what the review lacks. */
  onMessages(messages: string[]): void;
}

/**
 * The review a project's rules ask for before a draft becomes a task, as
 * every new-task form holds it: the block to show, whether the form may
 * create ("Crea") or must review first ("Revisiona"), and `decide`, asked
 * once the form itself is valid.
 */
export function useDraftGate({ draft, accountId, userId, agents, onMessages }: DraftGateInput): {
  ready: boolean;
  reviewing: boolean;
  block: ReactNode;
  decide(): GateDecision;
} {
  const context = useDraftReviewContext(draft.projectId);
  const [reviewerId, setReviewerId] = useState<string | null>(null);
  const localPath = draft.projectId ? projectFolderOf(userId, draft.projectId) : null;
  const reviewAvailable = isDesktopApp() && Boolean(localPath);
  const defaultReviewer =
    (typeof context === "object" && context.aiReviewerId) || (agents && agents.length > 0 ? agents[0].id : null);
  const reviewer = reviewerId ?? defaultReviewer;
  const reviewerKnown = Boolean(reviewer && agents?.some((agent) => agent.id === reviewer));
  const review = useDraftReview({ draft, userId, accountId, reviewerId: reviewer, localPath });
  const issues = draftApprovalIssues(draft);

  /** The review asked for by its button: each missing piece says what it lacks. */
  const runReview = () => {
    const missing =
      typeof context !== "object"
        ? "taskApproval.contextUnavailable"
        : !draft.name.trim()
          ? "taskApproval.needTitle"
          : agents === null
            ? "taskApproval.aiLoadingAgents"
            : !reviewAvailable
              ? "taskApproval.aiLocalOnly"
              : !reviewerKnown
                ? "taskApproval.chooseReviewer"
                : null;
    onMessages(missing ? [translate(missing)] : []);
    if (!missing) void review.run();
  };

  const decide = (): GateDecision => {
    const gate = draftGate({
      context,
      issues,
      reviewing: review.reviewing,
      currentReview: review.current,
      agentsLoaded: agents !== null,
      reviewAvailable,
      reviewerKnown,
    });
    if (gate.kind === "wait") return { kind: "stop", messages: gate.messages.map((key) => translate(key)) };
    if (gate.kind === "review") {
      void review.run();
      return { kind: "stop", messages: [] };
    }
    const unregister = gate.register
      ? registerDraftReview(
          {
            projectId: draft.projectId ?? "",
            name: draft.name.trim(),
            description: draft.description.trim(),
            checklistTexts: draft.review_checklist.map((item) => item.text.trim()),
          },
          review.registration(),
        )
      : () => undefined;
    return { kind: "go", unregister };
  };

  return {
    // Ready to create once the rules ask for no review, or the review kept is the current draft's.
    ready:
      typeof context === "object" && (!context.reviewRequired || (agents !== null && reviewerKnown && review.current)),
    reviewing: review.reviewing,
    block: (
      <DraftReviewBlock
        projectChosen={draft.projectId !== null}
        context={context}
        issues={issues}
        agents={agents}
        reviewerId={reviewer}
        onReviewerChange={setReviewerId}
        reviewAvailable={reviewAvailable}
        review={review}
        onRunReview={runReview}
      />
    ),
    decide,
  };
}
