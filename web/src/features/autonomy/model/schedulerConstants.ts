/** Idle delay between ticks, and how long a worker that threw is left out. */
export const AUTONOMY_RETRY_MS = 15_000;
export const LEASE_HEARTBEAT_MS = 30_000;
export const PHASE_FAILURE_MAX = 2000;
export const REVIEW_FAILURE_MAX = 1000;
export const AUTONOMY_COMMENT_MAX = 5000;

export const AUTONOMY_ACTION_READY_EVENT = "plinthwick-autonomy-action-ready";

/** The wake events raised by the product, which reach every window of the account (wakeRelay.ts). */
export const RELAYED_WAKE_EVENTS = [
  "plinthwick-autopilot-changed",
  AUTONOMY_ACTION_READY_EVENT,
  "plinthwick-tasks-changed",
  "plinthwick-work-schedule-changed",
] as const;

/** Window events after which there may be new work at once; the browser raises "online" in every window itself. */
export const AUTONOMY_WAKE_EVENTS = [...RELAYED_WAKE_EVENTS, "online"] as const;
