import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";

export type TimingOutcome = "completed" | "failed" | "cancelled";

/** Durations of one job's stage, reported once when the stage finishes. */
export interface TimingRecorder {
  duration(name: string, milliseconds: number): void;
  finish(outcome: TimingOutcome): void;
}

/**
 * Collects a stage's durations in whole milliseconds; finishing logs the
 * sample under "[tobbin-latency]" and, in the desktop application, hands it
 * to the native latency log (whose failures do not matter).
 */
export function createTimingRecorder(jobId: string, stage: string): TimingRecorder {
  const startedAt = performance.now();
  const durations: Record<string, number> = {};
  let finished = false;
  return {
    duration(name, milliseconds) {
      durations[name] = Math.round(milliseconds);
    },
    finish(outcome) {
      if (finished) return;
      finished = true;
      const totalMs = Math.round(performance.now() - startedAt);
      const sample = { jobId, stage, outcome, durations: { ...durations, totalMs }, counts: {} };
      console.info("[tobbin-latency]", sample);
      if (isDesktopApp()) invokeDesktop("pi_record_office_latency", { sample }).catch(() => undefined);
    },
  };
}
