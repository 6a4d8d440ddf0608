// The pomodoro widget's timer: 25 minutes of focus, then a 5-minute break, a
// 15-minute one after every fourth focus.
export type PomodoroPhase = "focus" | "short-break" | "long-break";
export type PomodoroState = {
  phase: PomodoroPhase;
  remainingSeconds: number;
  endsAt: number | null;
  completedSessions: number;
};

export const FOCUS_SECONDS = 1500;
export const SHORT_BREAK_SECONDS = 300;
export const LONG_BREAK_SECONDS = 900;
export const DEFAULT_POMODORO: PomodoroState = {
  phase: "focus",
  remainingSeconds: FOCUS_SECONDS,
  endsAt: null,
  completedSessions: 0,
};

/** The state once its end time has passed: the next phase, stopped; else the same state. */
export function advancePomodoro(state: PomodoroState, now: number): PomodoroState {
  if (state.endsAt === null || now < state.endsAt) return state;
  if (state.phase !== "focus") return { ...DEFAULT_POMODORO, completedSessions: state.completedSessions };
  const completedSessions = state.completedSessions + 1;
  const long = completedSessions % 4 === 0;
  return {
    phase: long ? "long-break" : "short-break",
    remainingSeconds: long ? LONG_BREAK_SECONDS : SHORT_BREAK_SECONDS,
    endsAt: null,
    completedSessions,
  };
}

export const startPomodoro = (state: PomodoroState, now: number): PomodoroState =>
  state.endsAt !== null ? state : { ...state, endsAt: now + state.remainingSeconds * 1000 };

export function pausePomodoro(state: PomodoroState, now: number): PomodoroState {
  if (state.endsAt === null) return state;
  return { ...state, endsAt: null, remainingSeconds: Math.max(1, Math.ceil((state.endsAt - now) / 1000)) };
}

/** The seconds left to show now. */
export const secondsLeft = (state: PomodoroState, now: number) =>
  state.endsAt === null ? state.remainingSeconds : Math.max(0, Math.ceil((state.endsAt - now) / 1000));

export function formatClock(seconds: number): string {
  const two = (value: number) => String(value).padStart(2, "0");
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

/** A stored pomodoro state, or the default when it is not one. */
export function parsePomodoro(value: unknown): PomodoroState {
  const state = value as Partial<PomodoroState> | null;
  const phases: PomodoroPhase[] = ["focus", "short-break", "long-break"];
  if (
    !state ||
    !phases.includes(state.phase as PomodoroPhase) ||
    typeof state.remainingSeconds !== "number" ||
    typeof state.completedSessions !== "number" ||
    !(state.endsAt === null || typeof state.endsAt === "number")
  )
    return DEFAULT_POMODORO;
  return state as PomodoroState;
}
