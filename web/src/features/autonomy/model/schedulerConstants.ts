/** Idle delay between ticks, and how long a worker that threw is left out. */
export const AUTONOMY_RETRY_MS = 15_000;
export const LEASE_HEARTBEAT_MS = 30_000;
export const PHASE_FAILURE_MAX = 2000;
export const REVIEW_FAILURE_MAX = 1000;
export const AUTONOMY_COMMENT_MAX = 5000;

/** Window events after which there may be new work at once. */
export const AUTONOMY_WAKE_EVENTS = [
  "plinthwick-autopilot-changed",
  "plinthwick-autonomy-action-ready",
  "plinthwick-tasks-changed",
  "plinthwick-work-schedule-changed",
  "online",
] as const;
