// A browser's road to git: one of the user's own computers reads the
// project's branch tree or pushes a branch for it, through request rows the
// page polls until the computer answers.
import { useCallback, useEffect, useRef, useState } from "react";
import type { GitTreeSnapshot } from "@/features/git";
import { loadOwnDesktopRunners, onlineRunners, runnerDisplayLabel, type OwnDesktopRunner } from "@/features/runners";
import { toast } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { requestDesktopPush, requestDesktopTree } from "../requests/requestCalls";
import { requestStatusOf } from "../requests/requestRows";
import { REQUEST_STALE_MS } from "../requests/watchRequest";

export const TREE_POLL_MS = 1_000;
export const PUSH_POLL_MS = 2_000;
const TREE_GIVE_UP_MS = 180_000;
const PUSH_GIVE_UP_MS = 300_000;
const RUNNERS_REFRESH_MS = 15_000;
const RUNNERS_RETRY_MS = 2_000;

type PolledRow = { status: unknown; result_message?: unknown; updated_at?: unknown; snapshot?: unknown };

function readRow(table: string, id: string, columns: string) {
  return backendClient.from(table).select(columns).eq("id", id).maybeSingle();
}

// A read the backend could not answer just now (503: its connections busy or
// the database restarting; 0: the network) is asked again at the next poll.
function answeredLater(status: number): boolean {
  return status === 503 || status === 0;
}

function silentFor(row: PolledRow): number {
  const updated = Date.parse(typeof row.updated_at === "string" ? row.updated_at : "");
  return Number.isFinite(updated) ? Date.now() - updated : 0;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message.trim() : "";
}

/** The signed-in user's id, as the backend client's session holds it. */
function useSessionUserId(): string | null {
  const [userId, setUserId] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void backendClient.auth.getSession().then(({ data }) => live && setUserId(data.session?.user.id ?? null));
    const { data } = backendClient.auth.onAuthStateChange((_event, session) => setUserId(session?.user.id ?? null));
    return () => {
      live = false;
      data.subscription.unsubscribe();
    };
  }, []);
  return userId;
}

/**
 * The user's own online runners that have the project, each labelled apart
 * from the others. A read that fails is shown and tried again soon, instead
 * of leaving an empty list until the next refresh.
 */
function useOwnRunnersFor(projectId: string, enabled: boolean) {
  const userId = useSessionUserId();
  const [runners, setRunners] = useState<OwnDesktopRunner[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!enabled || !userId) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const load = () => {
      setLoading(true);
      loadOwnDesktopRunners(userId)
        .then((rows) => {
          if (!live) return;
          const served = onlineRunners(rows).filter((row) => row.project_ids.includes(projectId));
          setRunners(served.map((row) => ({ ...row, label: runnerDisplayLabel(row, served) })));
          setError(null);
          timer = setTimeout(load, RUNNERS_REFRESH_MS);
        })
        .catch((failure: unknown) => {
          if (!live) return;
          setError(failureText(failure) || translate("runners.loadOwnFailed"));
          timer = setTimeout(load, RUNNERS_RETRY_MS);
        })
        .finally(() => live && setLoading(false));
    };
    load();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [enabled, userId, projectId]);
  const active = enabled && userId !== null;
  return { runners: active ? runners : [], loading, error: active ? error : null };
}

type TreeState = { key: string; tree: GitTreeSnapshot | null; loading: boolean; error: string | null };

/**
 * The project's branch tree as one of the user's computers reads it. The
 * state belongs to one project and runner: another project or computer
 * starts from nothing, and a read of the one before can neither hold the
 * new one back nor leave it loading.
 */
export function useRemoteGitTree(projectId: string, enabled: boolean) {
  const { runners, loading: runnersLoading, error: runnersError } = useOwnRunnersFor(projectId, enabled);
  const [chosen, setChosen] = useState<string | null>(null);
  const runnerId =
    runners.length === 1 ? runners[0].id : runners.some((runner) => runner.id === chosen) ? chosen : null;
  const key = `${projectId}\u0000${runnerId ?? ""}`;
  const [state, setState] = useState<TreeState>({ key, tree: null, loading: false, error: null });
  const generation = useRef(0);
  // the generation of the read under way, if any
  const running = useRef<number | null>(null);

  const refresh = useCallback(async () => {
    if (!enabled || !projectId || !runnerId) return;
    if (running.current !== null && running.current === generation.current) return;
    const mine = ++generation.current;
    running.current = mine;
    const current = () => generation.current === mine;
    const begun = Date.now();
    setState((previous) =>
      previous.key === key
        ? { ...previous, loading: true, error: null }
        : { key, tree: null, loading: true, error: null },
    );
    const fail = (error: string) => current() && setState((previous) => ({ ...previous, key, loading: false, error }));
    try {
      const id = await requestDesktopTree(runnerId, projectId);
      for (;;) {
        if (!current()) return;
        const {
          data,
          error,
          status: answer,
        } = await readRow("desktop_tree_requests", id, "status, snapshot, result_message, updated_at");
        if (!current()) return;
        if (error && !(answeredLater(answer) && Date.now() - begun < TREE_GIVE_UP_MS)) return fail(error.message);
        if (error) {
          await new Promise((resolve) => setTimeout(resolve, TREE_POLL_MS));
          continue;
        }
        if (!data) return fail(translate("runnerService.treeGone"));
        const row = data as unknown as PolledRow;
        const status = requestStatusOf(row.status);
        if (status === "failed") return fail(textOf(row.result_message) || translate("runnerService.treeFailed"));
        if (status === "done") {
          const snapshot = row.snapshot as GitTreeSnapshot | null;
          if (!snapshot || typeof snapshot !== "object" || !Array.isArray(snapshot.branches)) {
            return fail(translate("runnerService.treeInvalid"));
          }
          setState({ key, tree: snapshot, loading: false, error: null });
          return;
        }
        if (silentFor(row) > REQUEST_STALE_MS || Date.now() - begun > TREE_GIVE_UP_MS) {
          return fail(translate("runnerService.treeNoAnswer"));
        }
        await new Promise((resolve) => setTimeout(resolve, TREE_POLL_MS));
      }
    } catch (failure) {
      fail(failureText(failure) || translate("runnerService.treeFailed"));
    } finally {
      if (running.current === mine) running.current = null;
    }
  }, [enabled, projectId, runnerId, key]);

  useEffect(() => {
    void refresh();
    // Leaving the panel, or another project or runner, ends the polling.
    return () => void generation.current++;
  }, [refresh]);

  const own = state.key === key ? state : { tree: null, loading: false, error: null };
  return {
    tree: own.tree,
    loading: own.loading,
    // The read's own failure, else why the computers could not be listed.
    error: own.error ?? runnersError,
    refresh,
    runners,
    runnersLoading,
    runnerId,
    selectRunner: setChosen,
  };
}

/** Pushes a branch from one of the user's computers. */
export function useRemotePush(projectId: string, onPushed?: () => void) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => void (mounted.current = false);
  }, []);

  const push = useCallback(
    async (runnerId: string, branch: string) => {
      if (busy) return;
      setBusy(true);
      setMessage(translate("runnerService.pushRequesting"));
      const end = (text: string, ok: boolean) => {
        if (!mounted.current) return;
        setMessage(text);
        setBusy(false);
        if (ok) toast.success(text);
        else toast.error(text);
      };
      let id: string;
      try {
        id = await requestDesktopPush(runnerId, projectId, branch);
      } catch (failure) {
        return end(failureText(failure) || translate("runnerService.pushRequestFailed"), false);
      }
      const begun = Date.now();
      while (mounted.current) {
        const {
          data,
          error,
          status: answer,
        } = await readRow("desktop_push_requests", id, "status, result_message, updated_at");
        if (error && !(answeredLater(answer) && Date.now() - begun < PUSH_GIVE_UP_MS)) {
          return end(error.message || translate("runnerService.pushReadFailed"), false);
        }
        if (error) {
          await new Promise((resolve) => setTimeout(resolve, PUSH_POLL_MS));
          continue;
        }
        if (!data) return end(translate("runnerService.pushGone"), false);
        const row = data as unknown as PolledRow;
        const status = requestStatusOf(row.status);
        if (status === "done" || status === "failed") {
          const ok = status === "done";
          end(
            textOf(row.result_message) || translate(ok ? "runnerService.pushCompleted" : "runnerService.pushFailed"),
            ok,
          );
          if (ok) onPushed?.();
          return;
        }
        if (silentFor(row) > REQUEST_STALE_MS || Date.now() - begun > PUSH_GIVE_UP_MS) {
          return end(translate("runnerService.pushNoAnswer"), false);
        }
        setMessage(translate(status === "running" ? "runnerService.pushRunning" : "runnerService.pushWaiting"));
        await new Promise((resolve) => setTimeout(resolve, PUSH_POLL_MS));
      }
    },
    [busy, projectId, onPushed],
  );

  return { busy, message, push };
}
