import { stepFromEvent, type AgentEvent } from "@/features/agents";

/** Where a running review's output goes (the pre-review row's buffer). */
export interface ReviewSink {
  appendText(delta: string): void;
  appendActivity(label: string): void;
}

/** One event of the reviewer's turn into the sink: its text and reasoning as they stream, each activity on its line. */
export function streamReviewEvent(event: AgentEvent, sink: ReviewSink): void {
  if (event.type === "text_delta" || event.type === "thinking_delta") {
    if (typeof event.text === "string" && event.text) sink.appendText(event.text);
    return;
  }
  const step = stepFromEvent(event);
  if (step && step.kind !== "reasoning" && step.label) sink.appendActivity(step.label);
}
