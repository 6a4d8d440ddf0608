import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { currentAccessToken, isOnline } from "@/platform/backend";
import {
  BOARD_STATE_EVENT,
  TASKS_CHANGED_EVENT,
  cachedBoardStates,
  localDay,
  preloadAccountColumns,
  type BoardStates,
  type BoardPosition,
} from "@/features/tasks";
import {
  loadAccountProjects,
  loadBoardTasksByIds,
  loadProject,
  loadProjectsBoardStates,
  loadProjectsTasks,
  type BoardProject,
  type BoardTask,
} from "../api";
import { applyTaskRow, kanbanTasksOf, type KanbanReuse, type KanbanTask } from "../model/boardTasks";
import { REALTIME_DEBOUNCE_MS, useTaskRealtimeSync, type BoardScope } from "./useTaskRealtimeSync";

export const PROJECTS_CHANGED_EVENT = "plinthwick-projects-changed";

export interface BoardData {
  projects: BoardProject[];
  tasks: BoardTask[];
  states: BoardStates;
}

const STALE_LOAD_ATTEMPTS = 3;

const EMPTY_DATA: BoardData = { projects: [], tasks: [], states: {} };

// The last data of every board opened in this page: a whole read of its
// scope and the changes applied to it since. A board opened again shows it
// at once and reloads quietly behind it.
const cachedData = new Map<string, { data: BoardData; readAt: number }>();

// The data that stems from a whole read. Only such data is kept for other
// views: a view still reading holds partial data (positions told before its
// tasks came), which must never stand in for a read.
const wholeData = new WeakSet<BoardData>();

// The views of each scope on screen. One opened beside a live view that has
// just read (a project's page frame and its board) shows that read, which
// the live view keeps current, instead of reading the same rows again.
const liveViews = new Map<string, number>();
const SHARED_READ_FRESH_MS = 5_000;

function sharedReadOf(key: string): BoardData | null {
  const cached = cachedData.get(key);
  if (!cached || !liveViews.get(key) || Date.now() - cached.readAt > SHARED_READ_FRESH_MS) return null;
  return cached.data;
}

function countView(key: string, delta: 1 | -1) {
  const count = (liveViews.get(key) ?? 0) + delta;
  if (count > 0) liveViews.set(key, count);
  else liveViews.delete(key);
}

// The changes applied to each scope's data in this page; a read that saw
// some happen while it ran is stale.
const changeCounts = new Map<string, number>();
const changesOf = (key: string) => changeCounts.get(key) ?? 0;

// The read of each scope under way. The boards and pages that show one
// scope at the same time (a project's page frame, its board, its overview)
// share it, unless a change came after it began.
const runningLoads = new Map<string, { changes: number; loaded: Promise<BoardData> }>();

// Reads begun ahead of a project's page, while its code still loads; the
// page's first read takes one over when nothing changed and it is recent.
// One begun without a session (the window opens on the sign-in page) reads
// nothing: the page reads for itself once someone signed in.
const PRELOAD_FRESH_MS = 5_000;
const preloads = new Map<string, { changes: number; at: number; loaded: Promise<BoardData | null> }>();

/** Starts reading a project's board before its page is drawn, unless the page has data or a read already. */
export function preloadProjectBoard(projectId: string): void {
  const key = `project:${projectId}`;
  if (cachedData.has(key) || runningLoads.has(key) || preloads.has(key) || !isOnline()) return;
  // The board draws once its account's columns are in too: their read starts with the project's row.
  const loaded = currentAccessToken().then((token) =>
    token ? loadProjectScope(projectId, (project) => preloadAccountColumns(project.account_id)) : null,
  );
  // A failure reaches the page through its own read, which takes this one over.
  loaded.catch(() => undefined);
  preloads.set(key, { changes: changesOf(key), at: Date.now(), loaded });
}

function takePreload(key: string): Promise<BoardData | null> | null {
  const early = preloads.get(key);
  preloads.delete(key);
  if (!early || early.changes !== changesOf(key) || Date.now() - early.at > PRELOAD_FRESH_MS) return null;
  return early.loaded;
}

function sharedLoad(key: string, scope: BoardScope): Promise<BoardData> {
  const running = runningLoads.get(key);
  if (running && running.changes === changesOf(key)) return running.loaded;
  const early = takePreload(key);
  const entry = {
    changes: changesOf(key),
    loaded: (early ? early.then((data) => data ?? loadScope(scope)) : loadScope(scope)).finally(() => {
      if (runningLoads.get(key) === entry) runningLoads.delete(key);
    }),
  };
  runningLoads.set(key, entry);
  return entry.loaded;
}

function scopeKey(scope: BoardScope | null): string | null {
  if (!scope) return null;
  return scope.kind === "project" ? `project:${scope.projectId}` : `account:${scope.accountId}`;
}

function loadScope(scope: BoardScope): Promise<BoardData> {
  return scope.kind === "project" ? loadProjectScope(scope.projectId) : loadAccountScope(scope.accountId);
}

// A project's board knows its project: its row, tasks and positions are read together.
async function loadProjectScope(projectId: string, onProject?: (project: BoardProject) => void): Promise<BoardData> {
  const ids = [projectId];
  const [projects, tasks, states] = await Promise.all([
    loadProject(projectId).then((project) => {
      if (project) onProject?.(project);
      return project ? [project] : [];
    }),
    loadProjectsTasks(ids),
    loadProjectsBoardStates(ids),
  ]);
  return withCachedStates(projects, tasks, states);
}

async function loadAccountScope(accountId: string): Promise<BoardData> {
  const projects = await loadAccountProjects(accountId);
  const projectIds = projects.map((project) => project.id);
  const [tasks, states] = await Promise.all([loadProjectsTasks(projectIds), loadProjectsBoardStates(projectIds)]);
  return withCachedStates(projects, tasks, states);
}

function withCachedStates(projects: BoardProject[], tasks: BoardTask[], states: BoardStates): BoardData {
  const cached = Object.assign({}, ...projects.map((project) => cachedBoardStates(project.id))) as BoardStates;
  return { projects, tasks, states: { ...cached, ...states } };
}

/** The current local day, re-read every minute and when the window regains focus. */
export function useToday(): string {
  const [today, setToday] = useState(localDay);
  useEffect(() => {
    const update = () => setToday(localDay());
    const timer = setInterval(update, 60_000);
    window.addEventListener("focus", update);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", update);
    };
  }, []);
  return today;
}

/**
 * The projects, open tasks and card positions a board shows, kept fresh:
 * realtime rows are applied as they come, window events and the page
 * becoming visible reload quietly.
 */
export function useBoardData(scope: BoardScope | null) {
  const key = scopeKey(scope);
  const [data, setData] = useState<BoardData>(() => (key && cachedData.get(key)?.data) || EMPTY_DATA);
  const [loadedKey, setLoadedKey] = useState<string | null>(() => (key && cachedData.has(key) ? key : null));
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;

  /** Applies a change; `fromServer` marks positions a read just brought, which need no read again. */
  const update = useCallback(
    (change: (current: BoardData) => BoardData, fromServer = false) => {
      if (!fromServer && key) changeCounts.set(key, changesOf(key) + 1);
      setData((current) => {
        const next = change(current);
        if (key && wholeData.has(current)) {
          wholeData.add(next);
          cachedData.set(key, { data: next, readAt: cachedData.get(key)?.readAt ?? Date.now() });
        }
        return next;
      });
    },
    [key],
  );

  const refetch = useCallback(async () => {
    const current = scopeRef.current;
    if (!current || !key || !isOnline()) return;
    const mine = ++generation.current;
    try {
      let loaded: BoardData;
      for (let attempt = 1; ; attempt += 1) {
        const seen = changesOf(key);
        loaded = await sharedLoad(key, current);
        if (mine !== generation.current) return;
        // A card written or moved meanwhile would be put back as it was: read again.
        if (seen === changesOf(key) || attempt === STALE_LOAD_ATTEMPTS) break;
      }
      const readAt = Date.now();
      wholeData.add(loaded);
      // Kept in the order of this view's changes: one queued before the
      // read's answer must not put older data back into the cache after it.
      setData(() => {
        cachedData.set(key, { data: loaded, readAt });
        return loaded;
      });
      setLoadedKey(key);
      setError(null);
    } catch (failure) {
      if (mine === generation.current) setError(failure instanceof Error ? failure.message : String(failure));
    }
  }, [key]);

  useEffect(() => {
    if (!key) {
      setData(EMPTY_DATA);
      setLoadedKey(null);
      return;
    }
    setData(cachedData.get(key)?.data ?? EMPTY_DATA);
    setLoadedKey(cachedData.has(key) ? key : null);
    if (!sharedReadOf(key)) void refetch();
    countView(key, 1);
    return () => {
      generation.current += 1;
      countView(key, -1);
    };
  }, [key, refetch]);

  const projectIds = useMemo(() => new Set(data.projects.map((project) => project.id)), [data.projects]);
  const inScope = useCallback(
    (projectId: string) =>
      scopeRef.current?.kind === "project" ? projectId === scopeRef.current.projectId : projectIds.has(projectId),
    [projectIds],
  );

  const setPositions = useCallback(
    (states: BoardStates, fromServer = false) =>
      update((current) => ({ ...current, states: { ...current.states, ...states } }), fromServer),
    [update],
  );

  useTaskRealtimeSync(scope, {
    inScope,
    onPosition: (taskId: string, position: BoardPosition) => setPositions({ [taskId]: position }),
    onTaskRow: (row) => update((current) => ({ ...current, tasks: applyTaskRow(current.tasks, row) })),
    onTaskGone: (taskId) =>
      update((current) => ({ ...current, tasks: current.tasks.filter((task) => task.id !== taskId) })),
    onSettled: (taskIds) => {
      // The rows' people, agents, tags and dependencies come with a read of just those tasks.
      void loadBoardTasksByIds(taskIds)
        .then((fresh) => {
          const byId = new Map(fresh.map((task) => [task.id, task]));
          update((current) => ({
            ...current,
            tasks: current.tasks.map((task) => byId.get(task.id) ?? task),
          }));
        })
        .catch(() => undefined);
    },
    onMissedChanges: () => void refetch(),
  });

  useWindowRefresh(scope, inScope, refetch, setPositions);

  return { data, update, setPositions, refetch, loading: key !== null && loadedKey !== key, error };
}

/** Quiet reloads on the page's own task writes, other projects' changes and the page becoming visible. */
function useWindowRefresh(
  scope: BoardScope | null,
  inScope: (projectId: string) => boolean,
  refetch: () => Promise<void>,
  setPositions: (states: BoardStates, fromServer?: boolean) => void,
) {
  const latest = useRef({ inScope, refetch, setPositions });
  latest.current = { inScope, refetch, setPositions };
  const active = scope !== null;
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const later = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void latest.current.refetch(), REALTIME_DEBOUNCE_MS);
    };
    const onTasksChanged = (event: Event) => {
      const projectId = (event as CustomEvent<{ projectId?: string }>).detail?.projectId;
      if (!projectId || latest.current.inScope(projectId)) later();
    };
    const onBoardState = (event: Event) => {
      const detail = (event as CustomEvent<{ projectId: string; states: BoardStates }>).detail;
      // Positions told in this window come from the server (a read, a move's answer) or another tab.
      if (detail && latest.current.inScope(detail.projectId)) latest.current.setPositions(detail.states, true);
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") later();
    };
    window.addEventListener(TASKS_CHANGED_EVENT, onTasksChanged);
    window.addEventListener(PROJECTS_CHANGED_EVENT, later);
    window.addEventListener(BOARD_STATE_EVENT, onBoardState);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      if (timer) clearTimeout(timer);
      window.removeEventListener(TASKS_CHANGED_EVENT, onTasksChanged);
      window.removeEventListener(PROJECTS_CHANGED_EVENT, later);
      window.removeEventListener(BOARD_STATE_EVENT, onBoardState);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [active]);
}

// The cards made of each task in this page. The views of one board (its
// columns, the page's queue button, the overview) make their cards of the
// same tasks, so the first makes them and the others take them.
const madeCards: KanbanReuse = new WeakMap();

/** The cards of the day with their project's name and colour; unchanged cards keep their objects. */
export function useKanbanTasks(data: BoardData, today: string): KanbanTask[] {
  return useMemo(() => {
    const projects = new Map(data.projects.map((project) => [project.id, project]));
    return kanbanTasksOf(data.tasks, data.states, projects, today, madeCards);
  }, [data, today]);
}
