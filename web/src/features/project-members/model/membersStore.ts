import type { ProjectMember } from "./memberRules";

export interface MembersEntry {
  members: ProjectMember[];
  creatorId: string | null;
  loading: boolean;
  error: string | null;
}

const EMPTY: MembersEntry = { members: [], creatorId: null, loading: false, error: null };

/**
 * One store of project members for the whole window, keyed by project id,
 * so that every view of a project shows the same list. A load takes a
 * generation number: only the newest load's answer is kept, and a write
 * that changes the list makes loads already running stale.
 */
export function createMembersStore() {
  const entries = new Map<string, MembersEntry>();
  const generations = new Map<string, number>();
  const running = new Map<string, Promise<void>>();
  const listeners = new Set<() => void>();

  const notify = () => listeners.forEach((listener) => listener());
  const get = (projectId: string): MembersEntry => entries.get(projectId) ?? EMPTY;
  const patch = (projectId: string, change: (entry: MembersEntry) => Partial<MembersEntry>) => {
    const entry = get(projectId);
    entries.set(projectId, { ...entry, ...change(entry) });
    notify();
  };
  const invalidate = (projectId: string) => generations.set(projectId, (generations.get(projectId) ?? 0) + 1);

  /** Loads the project's members; a second call while one runs waits for it. */
  function load(
    projectId: string,
    fetcher: () => Promise<{ members: ProjectMember[]; creatorId: string | null }>,
    options: { silent?: boolean } = {},
  ): Promise<void> {
    const silent = options.silent ?? get(projectId).members.length > 0;
    if (!silent) patch(projectId, () => ({ loading: true }));
    const pending = running.get(projectId);
    if (pending) return pending;
    invalidate(projectId);
    const mine = generations.get(projectId);
    const work = fetcher()
      .then((answer) => {
        if (generations.get(projectId) === mine) patch(projectId, () => ({ ...answer, error: null }));
      })
      .catch((failure: unknown) => {
        if (generations.get(projectId) !== mine) return;
        const message = failure instanceof Error ? failure.message : String(failure);
        patch(projectId, () => ({ error: message }));
      })
      .finally(() => {
        running.delete(projectId);
        patch(projectId, () => ({ loading: false }));
      });
    running.set(projectId, work);
    return work;
  }

  return {
    get,
    load,
    /** A write's result applied in place; running loads will not overwrite it. */
    update(projectId: string, change: (members: ProjectMember[]) => ProjectMember[]) {
      invalidate(projectId);
      patch(projectId, (entry) => ({ members: change(entry.members) }));
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export type MembersStore = ReturnType<typeof createMembersStore>;
