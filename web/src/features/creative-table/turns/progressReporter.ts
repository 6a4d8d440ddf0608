// The progress of one agent turn sent to the table: at most one send every
// 500 ms and one in flight, the latest state winning; a send that fails or
// is not stored stops the reports of this turn.
export type TurnStage = "queued" | "thinking" | "generating" | "answering";
export type TurnProgress = { stage: TurnStage; draftText: string };

export const PROGRESS_INTERVAL_MS = 500;
const DRAFT_LIMIT = 5000;

export type ProgressReporter = { update: (state: TurnProgress) => void; close: () => void };

export function createTurnProgressReporter(
  send: (state: TurnProgress) => Promise<boolean>,
  now: () => number = Date.now,
): ProgressReporter {
  let last: TurnProgress | null = null;
  let pending: TurnProgress | null = null;
  let lastSent = -Infinity;
  let inFlight = false;
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const flush = () => {
    timer = undefined;
    if (stopped || inFlight || !pending) return;
    const wait = lastSent + PROGRESS_INTERVAL_MS - now();
    if (wait > 0) {
      timer = setTimeout(flush, wait);
      return;
    }
    const state = pending;
    pending = null;
    inFlight = true;
    lastSent = now();
    void send(state)
      .then(
        (stored) => stored === true,
        () => false,
      )
      .then((stored) => {
        inFlight = false;
        if (!stored) stopped = true;
        else if (pending && !timer) flush();
      });
  };

  return {
    update: (state) => {
      const next = { stage: state.stage, draftText: state.draftText.slice(0, DRAFT_LIMIT) };
      if (stopped || (last && last.stage === next.stage && last.draftText === next.draftText)) return;
      last = next;
      pending = next;
      if (!timer) flush();
    },
    close: () => {
      stopped = true;
      pending = null;
      clearTimeout(timer);
    },
  };
}
