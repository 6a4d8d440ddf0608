import { useId } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { AiReviewView, type StoredAiReview } from "@/features/task-approvals";
import { Button } from "@/ui/kit";
import type { DraftReviewContext } from "../model/draft";

interface DraftReviewBlockProps {
  projectChosen: boolean;
  context: "loading" | "failed" | DraftReviewContext;
  issues: readonly string[];
  agents: ReadonlyArray<{ id: string; name: string }> | null;
  reviewerId: string | null;
  onReviewerChange(agentId: string): void;
  reviewAvailable: boolean;
  review: { review: StoredAiReview | null; stale: boolean; reviewing: boolean; failure: string | null };
  onRunReview(): void;
}

function instructionsKey(context: DraftReviewContext): string {
  if (context.reviewRequired && context.approvalRequired) return "taskApproval.asyncInstructions";
  if (context.reviewRequired) return "taskApproval.draftInstructions";
  return "taskApproval.optionalInstructions";
}

/** What the project's rules ask before the draft becomes a task, and the reviewer agent to ask. */
export function DraftReviewBlock(props: DraftReviewBlockProps) {
  const t = useTranslate();
  const reviewerField = useId();
  if (!props.projectChosen) return <p className="text-sm text-muted-foreground">{t("taskApproval.missingProject")}</p>;
  if (props.context === "loading") return <p className="text-sm text-muted-foreground">{t("taskApproval.loading")}</p>;
  if (props.context === "failed")
    return <p className="text-sm text-destructive">{t("taskApproval.contextUnavailable")}</p>;
  const { reviewRequired, approvalRequired } = props.context;
  return (
    <section className="flex flex-col gap-2 rounded-md border p-3 text-sm" data-testid="draft-review">
      <p>{t(instructionsKey(props.context))}</p>
      {reviewRequired || approvalRequired ? (
        <p className="text-muted-foreground">
          {t(props.issues.length > 0 ? "taskApproval.draftIncomplete" : "taskApproval.draftComplete")}
        </p>
      ) : null}
      {props.reviewAvailable ? null : (
        <p className="text-muted-foreground">
          {t(reviewRequired ? "taskApproval.unavailable" : "taskApproval.aiLocalOnly")}
        </p>
      )}
      {props.agents && props.agents.length === 0 ? (
        <p className="text-muted-foreground">{t("taskApproval.noAgents")}</p>
      ) : null}
      {props.agents && props.agents.length > 0 ? (
        <div className="flex flex-col gap-1">
          <label htmlFor={reviewerField} className="font-medium">
            {t("taskApproval.draftReviewer")}
          </label>
          <select
            id={reviewerField}
            className="h-9 rounded-md border bg-card px-2"
            value={props.reviewerId ?? ""}
            onChange={(event) => props.onReviewerChange(event.target.value)}
          >
            {props.agents.map((agent) => (
              <option key={agent.id} value={agent.id}>
                {agent.name}
              </option>
            ))}
          </select>
        </div>
      ) : null}
      <Button
        type="button"
        size="sm"
        variant="outline"
        className="self-start"
        disabled={props.review.reviewing}
        onClick={props.onRunReview}
      >
        {props.review.reviewing
          ? t("taskApproval.reviewing")
          : t(props.review.review ? "taskApproval.rerunReview" : "taskApproval.runReview")}
      </Button>
      {props.review.stale ? <p role="status">{t("taskApproval.stale")}</p> : null}
      {props.review.failure ? (
        <p role="alert" className="text-destructive">
          {props.review.failure}
        </p>
      ) : null}
      {props.review.review ? <AiReviewView review={props.review.review} /> : null}
    </section>
  );
}
