// The run sessions of this window, one per project folder, and which one the
// dialog shows. Every change replaces the whole state and tells the listeners.
import type { GitUser } from "@/features/git";
import type { RunCommand, RunSnapshot } from "../api";

/** What the run was asked for: the branch to try and how. */
export type RunRequest = {
  taskId: string | null;
  branch: string | null;
  base: string | null;
  headCommit: string | null;
  sourceCommit: string | null;
  mergedAt: string | null;
  checkoutOnly: boolean;
  gitUser: GitUser;
};

export type RunSession = {
  cwd: string;
  projectName: string | null;
  snapshot: RunSnapshot | null;
  commands: RunCommand[];
  picking: boolean;
  previewing: boolean;
  detecting: boolean;
  selectedCommand: string | null;
  pending: RunRequest | null;
  sourceCommit: string | null;
};

export type RunAppState = RunSession & {
  sessions: RunSession[];
  overlayCwd: string | null;
  overlayOpen: boolean;
};

export const RUN_POLL_INTERVAL_MS = 700;

export function blankRunSession(cwd: string): RunSession {
  return {
    cwd,
    projectName: null,
    snapshot: null,
    commands: [],
    picking: false,
    previewing: false,
    detecting: false,
    selectedCommand: null,
    pending: null,
    sourceCommit: null,
  };
}

export function isRunSessionActive(session: RunSession): boolean {
  return session.picking || session.previewing || session.detecting || session.snapshot?.running === true;
}

export function isRunSessionBusy(session: RunSession): boolean {
  return session.picking || session.previewing || session.detecting;
}

function stateOf(sessions: RunSession[], overlayCwd: string | null): RunAppState {
  const shown = overlayCwd === null ? undefined : sessions.find((session) => session.cwd === overlayCwd);
  return { ...(shown ?? blankRunSession(overlayCwd ?? "")), sessions, overlayCwd, overlayOpen: overlayCwd !== null };
}

type Patch = Partial<Omit<RunSession, "cwd">> | ((session: RunSession) => Partial<Omit<RunSession, "cwd">>);

class RunAppStore {
  #state: RunAppState = stateOf([], null);
  #listeners = new Set<() => void>();

  getState = (): RunAppState => this.#state;

  listen(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  get listenerCount(): number {
    return this.#listeners.size;
  }

  session(cwd: string): RunSession | undefined {
    return this.#state.sessions.find((session) => session.cwd === cwd);
  }

  #replace(sessions: RunSession[], overlayCwd: string | null): void {
    this.#state = stateOf(sessions, overlayCwd);
    for (const listener of [...this.#listeners]) listener();
  }

  /** Changes the folder's session, creating it first when there is none. */
  update(cwd: string, patch: Patch): void {
    const existing = this.session(cwd);
    const base = existing ?? blankRunSession(cwd);
    const changed = { ...base, ...(typeof patch === "function" ? patch(base) : patch), cwd };
    const sessions = existing
      ? this.#state.sessions.map((session) => (session.cwd === cwd ? changed : session))
      : [...this.#state.sessions, changed];
    this.#replace(sessions, this.#state.overlayCwd);
  }

  setOverlay(cwd: string | null): void {
    this.#replace(this.#state.sessions, cwd);
  }

  remove(cwd: string, overlayCwd: string | null = this.#state.overlayCwd): void {
    this.#replace(
      this.#state.sessions.filter((session) => session.cwd !== cwd),
      overlayCwd,
    );
  }

  /** Keeps the sessions that are shown or still active. */
  prune(): void {
    const kept = this.#state.sessions.filter(
      (session) => session.cwd === this.#state.overlayCwd || isRunSessionActive(session),
    );
    if (kept.length !== this.#state.sessions.length) this.#replace(kept, this.#state.overlayCwd);
  }

  reset(): void {
    this.#replace([], null);
  }
}

export const runAppStore = new RunAppStore();

/**
 * Takes a snapshot the host sent. A snapshot of a folder nobody follows is
 * dropped unless it is a start, it runs, or the dialog shows that folder.
 */
export function applyRunSnapshot(snapshot: RunSnapshot | null | undefined, asStart: boolean): void {
  const cwd = typeof snapshot?.cwd === "string" ? snapshot.cwd.trim() : "";
  if (!snapshot || !cwd) return;
  const followed = runAppStore.session(cwd) !== undefined || cwd === runAppStore.getState().overlayCwd;
  if (!followed && !asStart && !snapshot.running) return;
  const settled = asStart || snapshot.running;
  // A start's reply may come after an event of the same run that is further along: the event stays.
  const kept = isOlderSnapshot(snapshot, runAppStore.session(cwd)?.snapshot) ? {} : { snapshot };
  runAppStore.update(cwd, settled ? { ...kept, picking: false, previewing: false, detecting: false } : kept);
}

function isOlderSnapshot(snapshot: RunSnapshot, held: RunSnapshot | null | undefined): boolean {
  if (!held?.runId || held.runId !== snapshot.runId) return false;
  return (snapshot.revision ?? 0) < (held.revision ?? 0);
}
