import { translate } from "@/platform/i18n/translator";
import { KeyedLocks } from "./keyedLocks";
import {
  defaultRunState,
  parseStoredRecords,
  restoredRunState,
  RUNTIME_STORE_KEY,
  storedRecordOf,
  type ProjectRunState,
  type RemoteRunEntry,
  type StoredRunRecord,
} from "./runState";

export type RuntimeSnapshot = { projects: Record<string, ProjectRunState> };
export type RuntimeStorage = {
  getItem(key: string): string | null;
  setItem(key: string, value: string): Promise<void> | void;
  removeItem(key: string): Promise<void> | void;
};
export type RunAllowed = { ok: true } | { ok: false; reason: string };
export const AGENT_RUNTIME_EVENT = "plinthwick-agent-runtime";

type Options = {
  storage: RuntimeStorage;
  /** A tear-off board window: it persists only the projects it holds a lock on. */
  isBoardWindow: () => boolean;
  dispatch: (name: string) => void;
};

function withoutKey<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const { [key]: _removed, ...rest } = map;
  return rest;
}

/**
 * The page's record of the agent work running on this computer (and, from
 * the remote-run observer, on teammates' computers), per project.
 */
export class AgentRuntime {
  #states = new Map<string, ProjectRunState>();
  #remote: RemoteRunEntry[] = [];
  #touched = new Set<string>();
  #aborted = new Set<string>();
  #abortedTasks = new Map<string, Set<string>>();
  #askStopped = new Set<string>();
  #idleWaiters = new Map<string, Array<() => void>>();
  #listeners = new Set<() => void>();
  #locks = new KeyedLocks();
  #snapshot: RuntimeSnapshot = { projects: {} };
  #restored: StoredRunRecord[] = [];
  #options: Options;

  constructor(options: Options) {
    this.#options = options;
  }

  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  get subscriberCount(): number {
    return this.#listeners.size;
  }

  snapshot(): RuntimeSnapshot {
    return this.#snapshot;
  }

  state(projectId: string): ProjectRunState {
    return this.#states.get(projectId) ?? defaultRunState(projectId);
  }

  /** The runs a previous page of this window left running, as restored at load. */
  get restoredRecords(): readonly StoredRunRecord[] {
    return this.#restored;
  }

  update(projectId: string, patch: Partial<ProjectRunState>): void {
    this.#states.set(projectId, { ...this.state(projectId), ...patch, projectId });
    if (!this.#options.isBoardWindow() || this.#isLocked(projectId)) this.#touched.add(projectId);
    this.#publish();
    this.#wakeIdleWaiters(projectId);
  }

  setRemoteEntries(entries: readonly RemoteRunEntry[]): void {
    this.#remote = [...entries];
    this.#publish();
  }

  /** Other computers' runs of this project's tasks. */
  remoteEntries(projectId: string): RemoteRunEntry[] {
    return this.#remote.filter((entry) => entry.projectId === projectId);
  }

  /** Whether a task runs in this window (not on another computer). */
  isTaskRunningHere(projectId: string, taskId: string): boolean {
    const state = this.#states.get(projectId);
    return Boolean(state && (state.runningTaskId === taskId || state.runningTaskIds.includes(taskId)));
  }

  /** Whether a queue loop or project chat holds the project's lock. */
  isProjectLocked(projectId: string): boolean {
    return this.#locks.isHeld(`project:${projectId}`);
  }

  isTaskRunning(projectId: string, taskId: string, exceptRequestId?: string): boolean {
    const remote = this.#remote.some(
      (entry) => entry.projectId === projectId && entry.taskId === taskId && entry.requestId !== exceptRequestId,
    );
    return remote || this.isTaskRunningHere(projectId, taskId);
  }

  isProjectBusy(projectId: string): boolean {
    return Boolean(this.#snapshot.projects[projectId]?.busy);
  }

  isAskBusy(projectId: string): boolean {
    return Boolean(this.#states.get(projectId)?.askBusy);
  }

  checkTaskRunAllowed(projectId: string, mode: "ask" | "agent", taskId?: string): RunAllowed {
    const name = this.state(projectId).projectName || translate("common.project");
    if (mode === "ask") {
      return this.isAskBusy(projectId)
        ? { ok: false, reason: translate("workspace.askAlreadyRunning", { name }) }
        : { ok: true };
    }
    if (taskId) {
      return this.isTaskRunning(projectId, taskId)
        ? { ok: false, reason: translate("workspace.taskAlreadyRunning", { name }) }
        : { ok: true };
    }
    return this.isProjectBusy(projectId)
      ? { ok: false, reason: translate("workspace.agentAlreadyWorking", { name }) }
      : { ok: true };
  }

  markTaskRunning(projectId: string, task: { id: string; name?: string | null }): void {
    const state = this.state(projectId);
    const startedAt = state.startedAtByTaskId[task.id] ?? Date.now();
    this.update(projectId, {
      busy: true,
      runningTaskId: task.id,
      runningTaskName: task.name ?? null,
      runningTaskIds: state.runningTaskIds.includes(task.id)
        ? state.runningTaskIds
        : [...state.runningTaskIds, task.id],
      startedAtByTaskId: { ...state.startedAtByTaskId, [task.id]: startedAt },
    });
  }

  markTaskFinished(projectId: string, taskId: string): void {
    const state = this.state(projectId);
    const runningTaskIds = state.runningTaskIds.filter((id) => id !== taskId);
    const next = runningTaskIds.at(-1) ?? null;
    const patch: Partial<ProjectRunState> = {
      runningTaskIds,
      runningTaskId: next,
      thoughtsByTaskId: withoutKey(state.thoughtsByTaskId, taskId),
      streamingByTaskId: withoutKey(state.streamingByTaskId, taskId),
      sessionKeyByTaskId: withoutKey(state.sessionKeyByTaskId, taskId),
      startedAtByTaskId: withoutKey(state.startedAtByTaskId, taskId),
      agentNameByTaskId: withoutKey(state.agentNameByTaskId, taskId),
      agentAvatarByTaskId: withoutKey(state.agentAvatarByTaskId, taskId),
      busy: runningTaskIds.length > 0 || state.queueRunning,
    };
    if (state.runningTaskId === taskId) {
      Object.assign(patch, {
        runningTaskName: next ? state.runningTaskName : null,
        runningAgentName: next ? (state.agentNameByTaskId[next] ?? null) : null,
        runningAgentAvatar: next ? (state.agentAvatarByTaskId[next] ?? null) : null,
        sessionKey: next ? (state.sessionKeyByTaskId[next] ?? null) : null,
        streamingText: next ? (state.streamingByTaskId[next] ?? "") : "",
        thoughts: next ? (state.thoughtsByTaskId[next] ?? []) : [],
        activity: [],
      });
    }
    this.#abortedTasks.get(projectId)?.delete(taskId);
    this.update(projectId, patch);
  }

  /** A project whose running state is forgotten (its sessions are gone). */
  clearRunning(projectId: string): void {
    this.update(projectId, {
      busy: false,
      queueRunning: false,
      runningTaskId: null,
      runningTaskName: null,
      runningTaskIds: [],
      queuedTaskIds: [],
      sessionKey: null,
      sessionKeyByTaskId: {},
      startedAtByTaskId: {},
    });
  }

  stopQueueState(projectId: string): void {
    const state = this.state(projectId);
    this.update(projectId, { queueRunning: false, queuedTaskIds: [], busy: state.runningTaskIds.length > 0 });
  }

  markAborted(projectId: string, taskId?: string): void {
    if (!taskId) {
      this.#aborted.add(projectId);
    } else {
      const tasks = this.#abortedTasks.get(projectId) ?? new Set<string>();
      tasks.add(taskId);
      this.#abortedTasks.set(projectId, tasks);
    }
    this.#wakeIdleWaiters(projectId);
  }

  /** Clears the project's abort flag, or with a task only that task's mark. */
  clearAborted(projectId: string, taskId?: string): void {
    if (taskId) this.#abortedTasks.get(projectId)?.delete(taskId);
    else this.#aborted.delete(projectId);
  }

  isRunAborted(projectId: string, taskId?: string): boolean {
    return this.#aborted.has(projectId) || Boolean(taskId && this.#abortedTasks.get(projectId)?.has(taskId));
  }

  waitForProjectIdle(projectId: string): Promise<void> {
    if (this.#isIdle(projectId)) return Promise.resolve();
    return new Promise((resolve) => {
      const waiters = this.#idleWaiters.get(projectId) ?? [];
      waiters.push(resolve);
      this.#idleWaiters.set(projectId, waiters);
    });
  }

  withProjectLock<T>(projectId: string, work: () => Promise<T>): Promise<T> {
    return this.#locks.run(`project:${projectId}`, work);
  }

  withTaskLock<T>(projectId: string, taskId: string, work: () => Promise<T>): Promise<T> {
    return this.#locks.run(`task:${projectId}:${taskId}`, work);
  }

  setAskStopped(projectId: string, stopped: boolean): void {
    if (stopped) this.#askStopped.add(projectId);
    else this.#askStopped.delete(projectId);
  }

  isAskStopped(projectId: string): boolean {
    return this.#askStopped.has(projectId);
  }

  /** At load: an empty state takes the stored running projects, all busy. */
  restore(): StoredRunRecord[] {
    if (this.#states.size > 0) return [];
    const records = this.#storedRecords();
    if (!records.length) return [];
    this.#restored = records;
    for (const record of records) this.#states.set(record.projectId, restoredRunState(record));
    this.#publish();
    return records;
  }

  /**
   * A board window's view of what other windows run: its locked projects
   * stay its own; the others it knows keep their streamed fields and take
   * the running facts from the stored records (or stop running).
   */
  syncFromStorage(): void {
    const records = new Map(this.#storedRecords().map((record) => [record.projectId, record]));
    for (const [projectId, state] of this.#states) {
      if (this.#isLocked(projectId)) continue;
      const record = records.get(projectId);
      this.#states.set(
        projectId,
        record
          ? { ...state, ...restoredRunState(record), streamingText: state.streamingText, thoughts: state.thoughts }
          : { ...state, busy: false, runningTaskId: null, runningTaskIds: [], queueRunning: false, sessionKey: null },
      );
      records.delete(projectId);
    }
    for (const record of records.values()) this.#states.set(record.projectId, restoredRunState(record));
    this.#publish(false);
  }

  #isLocked(projectId: string): boolean {
    if (this.#locks.isHeld(`project:${projectId}`)) return true;
    const state = this.#states.get(projectId);
    return Boolean(state?.runningTaskIds.some((taskId) => this.#locks.isHeld(`task:${projectId}:${taskId}`)));
  }

  #isIdle(projectId: string): boolean {
    const state = this.#states.get(projectId);
    return this.#aborted.has(projectId) || !state || (!state.runningTaskId && state.runningTaskIds.length === 0);
  }

  #wakeIdleWaiters(projectId: string): void {
    if (!this.#isIdle(projectId)) return;
    const waiters = this.#idleWaiters.get(projectId);
    this.#idleWaiters.delete(projectId);
    for (const wake of waiters ?? []) wake();
  }

  #storedRecords(): StoredRunRecord[] {
    try {
      return parseStoredRecords(this.#options.storage.getItem(RUNTIME_STORE_KEY));
    } catch {
      return [];
    }
  }

  #publish(persist = true): void {
    const projects: Record<string, ProjectRunState> = Object.fromEntries(this.#states);
    for (const entry of this.#remote) {
      const state = projects[entry.projectId] ?? defaultRunState(entry.projectId);
      if (state.runningTaskIds.includes(entry.taskId)) continue;
      projects[entry.projectId] = {
        ...state,
        busy: true,
        runningTaskIds: [...state.runningTaskIds, entry.taskId],
        runningTaskId: state.runningTaskId ?? entry.taskId,
        agentNameByTaskId: { ...state.agentNameByTaskId, [entry.taskId]: entry.runnerLabel },
      };
    }
    this.#snapshot = { projects };
    if (persist) this.#persist();
    this.#options.dispatch(AGENT_RUNTIME_EVENT);
    for (const listener of this.#listeners) listener();
  }

  #persist(): void {
    try {
      const raw = this.#options.storage.getItem(RUNTIME_STORE_KEY);
      const mine = [...this.#touched]
        .map((projectId) => this.#states.get(projectId))
        .filter((state): state is ProjectRunState => Boolean(state?.busy))
        .filter((state) => !this.#options.isBoardWindow() || this.#isLocked(state.projectId));
      const others = parseStoredRecords(raw).filter((record) => !this.#touched.has(record.projectId));
      const list = [...others, ...mine.map(storedRecordOf)];
      const text = JSON.stringify(list);
      if (list.length === 0) {
        if (raw !== null)
          void Promise.resolve(this.#options.storage.removeItem(RUNTIME_STORE_KEY)).catch(() => undefined);
        return;
      }
      if (text !== raw)
        void Promise.resolve(this.#options.storage.setItem(RUNTIME_STORE_KEY, text)).catch(() => undefined);
    } catch {
      // the store is not ready or full: the state itself stays right
    }
  }
}
