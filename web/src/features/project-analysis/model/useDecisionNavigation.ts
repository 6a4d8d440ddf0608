// The address's "decision" parameter kept in step with the analysis: "next"
// and a decision a reload closed are replaced by the decision chosen for
// them, and the parameter goes once no open decision is left.
import { useEffect, useRef, type RefObject } from "react";
import { useSearchParams } from "react-router";
import type { AnalysisDocument } from "./analysisDocument";
import { navigatedDecision } from "./decisionNavigation";

/** The decision the page should show, or null. */
export function useDecisionNavigation(analysis: AnalysisDocument | null): string | null {
  const [searchParams, setSearchParams] = useSearchParams();
  const requested = searchParams.get("decision");
  // The analysis of the previous render tells whether the reload closed the decision.
  const previous = useRef<AnalysisDocument | null>(null);
  const target = analysis && requested ? navigatedDecision(analysis, requested, previous.current) : null;
  useEffect(() => {
    if (!analysis) return;
    previous.current = analysis;
    if (requested === null || target === requested) return;
    setSearchParams(
      (current) => {
        const next = new URLSearchParams(current);
        if (target) next.set("decision", target);
        else next.delete("decision");
        return next;
      },
      { replace: true },
    );
  }, [analysis, requested, target, setSearchParams]);
  return target;
}

/** Brings the element into view and gives it the focus each time `active` turns on. */
export function useFocusWhen(ref: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    ref.current?.scrollIntoView({ block: "center" });
    ref.current?.focus();
  }, [ref, active]);
}
