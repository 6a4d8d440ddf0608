// The progress of one agent turn sent to the table: at most one send every
// 500 ms and one in flight, the latest state winning; a send that fails or
// is not stored stops the reports of this turn. A report made at once waits
// only for the send in flight and tells whether it was stored.
export type TurnStage = "queued" | "thinking" | "generating" | "answering";
export type TurnProgress = { stage: TurnStage; draftText: string };

export const PROGRESS_INTERVAL_MS = 500;
const DRAFT_LIMIT = 5000;

export type ProgressReporter = {
  update: (state: TurnProgress) => void;
  /** Sends the state now, after the send in flight; resolves true when it was stored. */
  reportNow: (state: TurnProgress) => Promise<boolean>;
  close: () => void;
};

const cut = (state: TurnProgress): TurnProgress => ({
  stage: state.stage,
  draftText: state.draftText.slice(0, DRAFT_LIMIT),
});

export function createTurnProgressReporter(
  send: (state: TurnProgress) => Promise<boolean>,
  now: () => number = Date.now,
): ProgressReporter {
  let last: TurnProgress | null = null;
  let pending: TurnProgress | null = null;
  let lastSent = -Infinity;
  let inFlight: Promise<boolean> | null = null;
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const transmit = (state: TurnProgress) => {
    lastSent = now();
    const sending = send(state)
      .then(
        (stored) => stored === true,
        () => false,
      )
      .then((stored) => {
        inFlight = null;
        if (!stored) stopped = true;
        else if (pending && !timer) flush();
        return stored;
      });
    inFlight = sending;
    return sending;
  };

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
    void transmit(state);
  };

  return {
    update: (state) => {
      const next = cut(state);
      if (stopped || (last && last.stage === next.stage && last.draftText === next.draftText)) return;
      last = next;
      pending = next;
      if (!timer) flush();
    },
    reportNow: async (state) => {
      const next = cut(state);
      last = next;
      pending = null;
      clearTimeout(timer);
      timer = undefined;
      while (inFlight && !stopped) await inFlight;
      return stopped ? false : transmit(next);
    },
    close: () => {
      stopped = true;
      pending = null;
      clearTimeout(timer);
    },
  };
}
