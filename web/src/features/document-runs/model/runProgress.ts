// The progress labels a document run shows for the agent's events, and the
// public summaries of its evaluation: an "evaluation_summary" is shown at
// once; otherwise the thinking a provider marks as public is gathered per
// tool call and shown shortly after it stops changing.
import type { AgentEvent } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import type { JobProgressReport } from "./backgroundJobs";

const SUMMARY_MAX = 1200;
const SUMMARY_DELAY_MS = 150;

type Fields = Record<string, unknown>;

const textOf = (value: unknown) => (typeof value === "string" ? value : "");

/** The label of one agent event, or null for events that say nothing of the progress. */
export function progressLabel(event: AgentEvent): string | null {
  const fields = event as Fields;
  switch (fields.type) {
    case "activity":
      return textOf(fields.label) || null;
    case "provider_started":
      return translate("documentRuns.agentStarted");
    case "tool_execution_start":
      return translate("documentRuns.toolStarted", { tool: textOf(fields.toolName) || "AI" });
    case "tool_execution_end":
      return translate("documentRuns.toolFinished", { tool: textOf(fields.toolName) || "AI" });
    case "thinking_start":
    case "thinking_delta":
      return translate("documentRuns.modelWorking");
    default:
      return null;
  }
}

/** Feeds one run's events to the progress; `close` publishes what is pending. */
export function runProgressReporter(progress: JobProgressReport, runId: string) {
  const pending = new Map<string, { text: string; shown: string }>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let evaluated = false;
  const label = translate("documentRuns.evaluationSummary");
  const publish = () => {
    timer = null;
    for (const [id, entry] of pending) {
      if (entry.text === entry.shown) continue;
      entry.shown = entry.text;
      progress(label, { summaryId: `${runId}:${id}`, summary: entry.text });
    }
  };
  return {
    onEvent(event: AgentEvent) {
      const fields = event as Fields;
      if (fields.type === "evaluation_summary" && textOf(fields.text)) {
        evaluated = true;
        const id = textOf(fields.toolCallId) || "runtime-summary";
        progress(label, { summaryId: `${runId}:${id}`, summary: textOf(fields.text).slice(0, SUMMARY_MAX) });
        return;
      }
      if (fields.type === "thinking_delta" && fields.publicSummary === true && !evaluated) {
        const id = textOf(fields.toolCallId) || "runtime-summary";
        const entry = pending.get(id) ?? { text: "", shown: "" };
        entry.text = (entry.text + textOf(fields.text)).slice(0, SUMMARY_MAX);
        pending.set(id, entry);
        timer ??= setTimeout(publish, SUMMARY_DELAY_MS);
        return;
      }
      const shown = progressLabel(event);
      if (shown) progress(shown);
    },
    close() {
      if (timer) clearTimeout(timer);
      publish();
    },
  };
}
