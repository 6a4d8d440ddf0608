import { useRef } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Textarea } from "@/ui/kit";
import type { AnalysisDecision, AnalysisDocument } from "../model/analysisDocument";
import { RESPONSE_MAX, type DecisionReply } from "../model/analysisWorkflow";
import { useFocusWhen } from "../model/useDecisionNavigation";

export interface AnalysisDecisionCardProps {
  decision: AnalysisDecision;
  analysis: AnalysisDocument;
  /** The user's reply being written, if any. */
  reply: DecisionReply | undefined;
  disabled: boolean;
  /** The decision the address leads to: brought into view and focused. */
  focused?: boolean;
  onReplyChange(reply: DecisionReply | null): void;
}

function Context({ decision, analysis }: { decision: AnalysisDecision; analysis: AnalysisDocument }) {
  const t = useTranslate();
  const requirements = analysis.requirements.filter((r) => decision.related_requirement_ids.includes(r.id));
  if (!requirements.length && !decision.sourceQuote) return null;
  return (
    <div className="space-y-1 text-sm">
      <h4 className="font-medium">{t("projectAnalysis.decisionContext")}</h4>
      {requirements.map((requirement) => {
        const section = analysis.sections.find((item) => item.id === requirement.sectionId);
        const source = analysis.sources.find((item) => item.id === section?.sourceId);
        const criteria = requirement.acceptanceCriteria.filter((c) =>
          decision.related_acceptance_criteria_ids.includes(c.id),
        );
        return (
          <div key={requirement.id} className="rounded border p-2">
            {section ? (
              <p className="text-xs text-muted-foreground">
                {source?.filename} · {section.title}
              </p>
            ) : null}
            <p>
              <span className="font-medium">{t("projectAnalysis.involvedRequirement")}</span> {requirement.text}
            </p>
            {criteria.map((criterion) => (
              <p key={criterion.id}>
                <span className="font-medium">{t("projectAnalysis.criterionToClarify")}</span> {criterion.text}
              </p>
            ))}
          </div>
        );
      })}
      {decision.sourceQuote ? <blockquote className="border-l-2 pl-2 italic">{decision.sourceQuote}</blockquote> : null}
    </div>
  );
}

function ReplyEditor({ decision, reply, disabled, onReplyChange }: Omit<AnalysisDecisionCardProps, "analysis">) {
  const t = useTranslate();
  if (decision.status === "answered") {
    return (
      <div className="space-y-1 text-sm">
        <p>{decision.response}</p>
        <p className="text-muted-foreground">{t("projectAnalysis.answerSaved")}</p>
      </div>
    );
  }
  const current = reply ?? {
    decisionId: decision.decision_id,
    question: decision.question,
    response: "",
    reject: false,
  };
  const change = (patch: Partial<DecisionReply>) => {
    const next = { ...current, ...patch };
    onReplyChange(next.response.trim() || next.reject ? next : null);
  };
  const fieldId = `decision-reply-${decision.decision_id}`;
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap gap-2">
        {decision.suggested_options.map((option) => (
          <Button
            key={option}
            type="button"
            size="sm"
            variant={current.response === option ? "default" : "outline"}
            disabled={disabled}
            onClick={() => change({ response: option, reject: false })}
          >
            {option === decision.recommended_option ? t("projectAnalysis.recommended", { option }) : option}
          </Button>
        ))}
      </div>
      <label htmlFor={fieldId} className="text-sm font-medium">
        {t(current.reject ? "projectAnalysis.rejectReason" : "projectAnalysis.replyLabel")}
      </label>
      <Textarea
        id={fieldId}
        rows={3}
        maxLength={RESPONSE_MAX}
        value={current.response}
        disabled={disabled}
        onChange={(event) => change({ response: event.target.value })}
      />
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <label className="flex items-center gap-2">
          <input
            type="checkbox"
            checked={current.reject}
            disabled={disabled}
            onChange={(event) => change({ reject: event.target.checked })}
          />
          {t("projectAnalysis.rejectDecision")}
        </label>
        {reply ? <span className="text-muted-foreground">{t("projectAnalysis.unsaved")}</span> : null}
        {reply && reply.question !== decision.question ? (
          <span role="alert" className="text-destructive">
            {t("projectAnalysis.questionChanged")}
          </span>
        ) : null}
      </div>
    </div>
  );
}

/** A decision put to the user: what it is about, what is asked and why, and the reply. */
export function AnalysisDecisionCard(props: AnalysisDecisionCardProps) {
  const t = useTranslate();
  const { decision } = props;
  const ref = useRef<HTMLElement>(null);
  useFocusWhen(ref, props.focused === true);
  return (
    <article
      ref={ref}
      tabIndex={-1}
      className={`space-y-3 rounded-md border border-primary/40 p-4 focus:outline focus:outline-2 focus:outline-primary ${
        props.focused ? "ring-2 ring-primary" : ""
      }`}
      data-testid={`decision-${decision.decision_id}`}
      aria-current={props.focused || undefined}
    >
      <header className="flex flex-wrap items-center gap-2 text-xs">
        <span className="rounded bg-muted px-2 py-0.5">
          {t(decision.blocking ? "projectAnalysis.blocking" : "projectAnalysis.notBlocking")}
        </span>
        <span className="rounded bg-muted px-2 py-0.5">{t(`projectAnalysis.priority_${decision.priority}`)}</span>
        <span className="rounded bg-muted px-2 py-0.5">{t(`projectAnalysis.decision_${decision.status}`)}</span>
      </header>
      <h3 className="font-semibold">{decision.title}</h3>
      <Context decision={decision} analysis={props.analysis} />
      <section className="space-y-1 text-sm">
        <h4 className="font-medium">{t("projectAnalysis.whatIsMissing")}</h4>
        <p>{decision.description}</p>
        <h4 className="font-medium">{t("projectAnalysis.whatToDecide")}</h4>
        <p>{decision.question}</p>
        <h4 className="font-medium">{t("projectAnalysis.whyAsked")}</h4>
        <p>{decision.rationale}</p>
      </section>
      <ReplyEditor {...props} />
    </article>
  );
}
