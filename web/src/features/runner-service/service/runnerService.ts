// The desktop runner service: registers this computer as a runner of the
// signed-in user, keeps the registration fresh, serves the requests
// addressed to it within its grants, and releases it when it stops.
import { loadAgentCatalog, loadRemoteCredentialsStatus } from "@/features/agents";
import {
  encodeDesktopMergeMessage,
  loadIsolationStatus,
  mergeTaskForColumn,
  resolveProjectGitIdentity,
  type GitUser,
} from "@/features/git";
import { desktopRunnerSharing, projectLocalPaths } from "@/features/project-settings";
import {
  desktopPlatformLabel,
  getDesktopDeviceId,
  hasRunGrant,
  releaseDesktopRunner,
  RUNNER_REFRESH_MS,
  touchDesktopRunner,
  type RunnerIsolation,
} from "@/features/runners";
import { backendClient, releaseDesktopRunnerOnExit } from "@/platform/backend";
import { isReloadNotice, type SystemNotice } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { loadComputerName } from "@/platform/shell/desktopCommands";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import {
  claimAgentRunRequest,
  claimDesktopMergeRequest,
  settleAgentRunRequest,
  settleDesktopMergeRequest,
  touchAgentRunRequest,
  touchDesktopMergeRequest,
} from "../requests/requestCalls";
import {
  parseAgentRunRequest,
  parseDesktopMergeRequest,
  parseDesktopPushRequest,
  parseDesktopTreeRequest,
  requestStatusOf,
  type DesktopMergeRequest,
} from "../requests/requestRows";
import { serveDesktopPushRequest, serveDesktopTreeRequest } from "../serve/gitRequests";
import { keepAlive } from "../serve/keepAlive";
import { serveRemoteAgentRun } from "../serve/remoteAgentRun";
import { queueRunHandler, type QueueRunRow } from "./queueRuns";
import { publishActiveRunner } from "./activeRunner";

export const CATCH_UP_MS = 120_000;
export const REQUEST_KEEP_ALIVE_MS = 30_000;
const CATALOG_CACHE_MS = 60_000;
const ISOLATION_CACHE_MS = 30_000;

type Row = Record<string, unknown>;
type Kind = "queue" | "agentRun" | "merge" | "push" | "tree";

const REQUEST_TABLES: Record<Kind, string> = {
  queue: "desktop_queue_runs",
  agentRun: "agent_run_requests",
  merge: "desktop_merge_requests",
  push: "desktop_push_requests",
  tree: "desktop_tree_requests",
};

function errorText(failure: unknown, fallbackKey: string): string {
  const message = failure instanceof Error ? failure.message.trim() : typeof failure === "string" ? failure.trim() : "";
  return message || translate(fallbackKey);
}

// A request's end is told again when the backend could not be reached, or
// its requester would wait for the row to go stale.
export const SETTLE_ATTEMPTS = 4;
export const SETTLE_RETRY_MS = 1_000;

async function settleSurely(settle: () => Promise<boolean>): Promise<boolean> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await settle();
    } catch {
      if (attempt >= SETTLE_ATTEMPTS) return false;
      await new Promise((resolve) => setTimeout(resolve, SETTLE_RETRY_MS));
    }
  }
}

class Cache<T> {
  private entry: { time: number; value: T } | null = null;

  constructor(
    private readonly ttlMs: number,
    private readonly load: () => Promise<T>,
  ) {}

  async get(): Promise<T> {
    if (this.entry && Date.now() - this.entry.time < this.ttlMs) return this.entry.value;
    const value = await this.load();
    this.entry = { time: Date.now(), value };
    return value;
  }
}

export interface RunnerServiceHandle {
  stop: () => Promise<void>;
  runnerId: () => string | null;
  deviceId: string;
}

/** Starts the service for a signed-in user; stop it on sign-out, user change or unmount. */
export function startDesktopRunnerService(userId: string): RunnerServiceHandle {
  const deviceId = getDesktopDeviceId();
  const handled: Record<Kind, Set<string>> = {
    queue: new Set(),
    agentRun: new Set(),
    merge: new Set(),
    push: new Set(),
    tree: new Set(),
  };
  const remoteRuns = new Map<string, { projectId: string; taskId: string; abort: AbortController }>();
  const stopQueues = new Set<() => void>();
  let alive = true;
  let runnerId: string | null = null;
  let releasedOnHide = false;
  let registering: Promise<void> | null = null;
  let computerLabel = "";

  const catalog = new Cache(CATALOG_CACHE_MS, loadAgentCatalog);
  const isolationCache = new Cache(ISOLATION_CACHE_MS, loadIsolationStatus);
  const isolation = async (): Promise<RunnerIsolation> => {
    try {
      const kind = (await isolationCache.get()).remote?.kind;
      return kind === "container" || kind === "os-sandbox" ? kind : "none";
    } catch {
      return "none";
    }
  };
  const localPathFor = (projectId: string) =>
    readPersistedSetting(projectLocalPaths, userId)[projectId]?.trim() || null;
  const sharedAccounts = () => readPersistedSetting(desktopRunnerSharing, userId);

  const providers = async () => {
    try {
      const loaded = await catalog.get();
      if (!loaded.available) return [];
      return [...new Set(loaded.providers.filter((entry) => entry.authenticated).map((entry) => entry.id))];
    } catch {
      return [];
    }
  };
  const remoteProviders = async (kind: RunnerIsolation) => {
    if (kind !== "container") return [];
    try {
      return (await loadRemoteCredentialsStatus()).providers ?? [];
    } catch {
      return [];
    }
  };

  const registerOnce = async () => {
    computerLabel = await loadComputerName();
    const kind = await isolation();
    const id = await touchDesktopRunner({
      deviceId,
      label: computerLabel,
      platform: desktopPlatformLabel(),
      sharedAccountIds: sharedAccounts(),
      providers: await providers(),
      remoteProviders: await remoteProviders(kind),
      projectIds: Object.keys(readPersistedSetting(projectLocalPaths, userId)),
      isolation: kind,
    });
    if (!alive) {
      await releaseDesktopRunner(deviceId).catch(() => undefined);
      return;
    }
    runnerId = id;
    publishActiveRunner({ runnerId: id, deviceId });
    await catchUp();
  };
  const register = () => {
    registering ??= registerOnce()
      .catch(() => undefined)
      .finally(() => {
        registering = null;
      });
    return registering;
  };

  // Checks -------------------------------------------------------------------------------

  const firstSight = (kind: Kind, row: { id: string; status: string; runner_id: string }) => {
    if (!alive || row.status !== "pending" || row.runner_id !== runnerId || handled[kind].has(row.id)) return false;
    handled[kind].add(row.id);
    return true;
  };

  /**
   * Whether this computer's claim moved the request to running. A claim that
   * did not reach the backend leaves the request pending and forgotten here,
   * so the next catch-up tries it again.
   */
  const claimed = async (kind: Kind, id: string, claim: () => Promise<boolean>) => {
    try {
      return (await claim()) && alive;
    } catch {
      handled[kind].delete(id);
      return false;
    }
  };

  /** Why a request of someone else may not run here, or null. */
  const refusal = async (requesterId: string | null, accountId: string | null, kind: Kind) => {
    if (requesterId === userId) return null;
    // A request without a requester counts as another member's.
    if (!requesterId || !(await hasRunGrant(userId, requesterId))) {
      const notShared = kind === "agentRun" && accountId !== null && !sharedAccounts().includes(accountId);
      return translate(notShared ? "agentModels.remoteNotShared" : "agentModels.remoteNotAllowed");
    }
    if ((await isolation()) !== "container") return translate("agentModels.remoteNotIsolated");
    return null;
  };

  const requesterName = async (requesterId: string | null) => {
    if (!requesterId || requesterId === userId) return "";
    try {
      const { data } = await backendClient
        .from("profiles")
        .select("full_name, email")
        .eq("id", requesterId)
        .maybeSingle();
      const row = (data ?? {}) as { full_name?: unknown; email?: unknown };
      const name = typeof row.full_name === "string" ? row.full_name.trim() : "";
      const email = typeof row.email === "string" ? row.email.trim() : "";
      return name || email || translate("runnerService.person");
    } catch {
      return translate("runnerService.person");
    }
  };

  const gitUserFor = async (projectId: string): Promise<GitUser> => {
    const { data } = await backendClient.from("profiles").select("id, full_name, email").eq("id", userId).maybeSingle();
    return resolveProjectGitIdentity(projectId, (data as Parameters<typeof resolveProjectGitIdentity>[1]) ?? null, {
      id: userId,
    });
  };

  // Agent runs ---------------------------------------------------------------------------

  const loadProject = async (projectId: string) => {
    const { data, error } = await backendClient
      .from("projects")
      .select("id, name, description")
      .eq("id", projectId)
      .maybeSingle();
    if (error) throw new Error(error.message);
    return data as { id: string; name: string | null; description: string | null } | null;
  };

  const projectOfTask = async (taskId: string): Promise<string | null> => {
    const { data, error } = await backendClient.from("tasks").select("project_id").eq("id", taskId).maybeSingle();
    if (error) throw new Error(error.message);
    const projectId = (data as { project_id?: unknown } | null)?.project_id;
    return typeof projectId === "string" ? projectId : null;
  };

  const settleRun = (id: string, status: "done" | "failed", message: string | null) =>
    settleSurely(() => settleAgentRunRequest(id, status, message));

  const handleAgentRun = async (row: Row) => {
    const request = parseAgentRunRequest(row);
    if (!request || !firstSight("agentRun", request)) return;
    const refused = await refusal(request.requested_by, request.account_id, "agentRun");
    if (refused) return void settleRun(request.id, "failed", refused);
    let projectId: string | null;
    try {
      projectId = request.project_id || (await projectOfTask(request.task_id));
    } catch (failure) {
      return void settleRun(request.id, "failed", errorText(failure, "agentModels.remoteFailedShort"));
    }
    const localPath = projectId ? localPathFor(projectId) : null;
    if (!projectId || !localPath) return void settleRun(request.id, "failed", translate("runnerService.noLocalFolder"));
    // Only the claim that moved the request from pending to running serves it.
    if (!(await claimed("agentRun", request.id, () => claimAgentRunRequest(request.id)))) return;
    const abort = new AbortController();
    remoteRuns.set(request.id, { projectId, taskId: request.task_id, abort });
    const stopKeepAlive = keepAlive(() => touchAgentRunRequest(request.id), REQUEST_KEEP_ALIVE_MS);
    try {
      const [project, name, gitUser] = await Promise.all([
        loadProject(projectId),
        requesterName(request.requested_by),
        gitUserFor(projectId),
      ]);
      if (abort.signal.aborted) return;
      if (!project) return void (await settleRun(request.id, "failed", translate("runnerService.projectGone")));
      const result = await serveRemoteAgentRun(
        {
          accountId: request.account_id,
          userId,
          projectId,
          projectName: project.name || translate("runnerService.project"),
          projectDescription: project.description,
          localPath,
          gitUser,
          runnerId: request.runner_id,
        },
        request,
        {
          requesterName: name,
          computerLabel: computerLabel || translate("runnerService.pickComputer"),
          isolated: request.requested_by !== userId,
          signal: abort.signal,
        },
      );
      if (result.outcome === "done") await settleRun(request.id, "done", result.summary);
      else {
        const fallback = result.outcome === "skipped" ? "agentModels.remoteSkipped" : "agentModels.remoteFailedShort";
        await settleRun(request.id, "failed", result.summary ?? result.reason ?? translate(fallback));
      }
    } catch (failure) {
      await settleRun(request.id, "failed", errorText(failure, "agentModels.remoteFailedShort"));
    } finally {
      stopKeepAlive();
      remoteRuns.delete(request.id);
    }
  };

  const handleAgentRunUpdate = (row: Row) => {
    const id = typeof row.id === "string" ? row.id : "";
    const status = requestStatusOf(row.status);
    const running = remoteRuns.get(id);
    if (running && (status === "cancelled" || status === "failed")) {
      remoteRuns.delete(id);
      running.abort.abort();
    }
  };

  // Merges -------------------------------------------------------------------------------

  const settleMerge = (request: DesktopMergeRequest, status: "done" | "failed", message: string | null) =>
    settleSurely(() => settleDesktopMergeRequest(request.id, status, message, request.settings));

  const handleMerge = async (row: Row) => {
    const request = parseDesktopMergeRequest(row);
    if (!request || !firstSight("merge", request)) return;
    const refused = await refusal(request.requested_by, request.account_id, "merge");
    if (refused) return void settleMerge(request, "failed", refused);
    let task: Row | null;
    try {
      const { data, error } = await backendClient
        .from("tasks")
        .select(
          "id, name, project_id, status, progress, start_date, end_date, git_branch, git_base_branch, git_base_commit, git_head_commit, create_git_branch",
        )
        .eq("id", request.task_id)
        .maybeSingle();
      if (error) throw new Error(error.message);
      task = data as Row | null;
    } catch (failure) {
      return void settleMerge(request, "failed", errorText(failure, "workspace.mergeFailed"));
    }
    const projectId = typeof task?.project_id === "string" ? task.project_id : null;
    const cwd = projectId ? localPathFor(projectId) : null;
    if (!cwd) return void settleMerge(request, "failed", translate("runnerService.noLocalFolder"));
    if (!task || !projectId) return void settleMerge(request, "failed", translate("workspace.noCompare"));
    if (!(await claimed("merge", request.id, () => claimDesktopMergeRequest(request.id, request.settings)))) return;
    const stopKeepAlive = keepAlive(() => touchDesktopMergeRequest(request.id), REQUEST_KEEP_ALIVE_MS);
    try {
      const { data: project } = await backendClient
        .from("projects")
        .select("git_enabled")
        .eq("id", projectId)
        .maybeSingle();
      const result = await mergeTaskForColumn(
        task as unknown as Parameters<typeof mergeTaskForColumn>[0],
        { targetBranch: request.settings.targetBranch || null, deleteSource: request.settings.deleteSource },
        {
          cwd,
          projectId,
          accountId: request.account_id,
          projectGitEnabled: (project as { git_enabled?: unknown } | null)?.git_enabled !== false,
          tasks: [task as unknown as Parameters<typeof mergeTaskForColumn>[0]],
          gitUser: await gitUserFor(projectId),
          pushTarget: true,
          isolated: request.requested_by !== userId,
        },
      );
      if (result.outcome === "failed") {
        await settleMerge(request, "failed", encodeDesktopMergeMessage(result.message, result.conflict));
      } else await settleMerge(request, "done", result.message || null);
    } catch (failure) {
      await settleMerge(request, "failed", errorText(failure, "workspace.mergeFailed"));
    } finally {
      stopKeepAlive();
    }
  };

  // Queue runs, pushes and trees ---------------------------------------------------------------

  const handleQueueRun = async (row: Row) => {
    if (typeof row.id !== "string" || typeof row.runner_id !== "string" || typeof row.status !== "string") return;
    const run = row as unknown as QueueRunRow;
    if (!firstSight("queue", run)) return;
    const requester = typeof run.requested_by === "string" ? run.requested_by : null;
    const refused = await refusal(requester, null, "queue");
    const stop = await queueRunHandler(run, {
      refused,
      requesterName: await requesterName(requester),
      runnerId: runnerId ?? "",
      userId,
      localPathFor,
    });
    if (stop) stopQueues.add(stop);
  };

  const handleGitRequest = (kind: "push" | "tree", row: Row) => {
    const request = kind === "push" ? parseDesktopPushRequest(row) : parseDesktopTreeRequest(row);
    if (!request || !alive || request.status !== "pending" || request.runner_id !== runnerId) return;
    if (request.requested_by !== userId || handled[kind].has(request.id)) return;
    handled[kind].add(request.id);
    const runner = { userId, runnerId: runnerId ?? "", localPathFor };
    const serve = kind === "push" ? serveDesktopPushRequest : serveDesktopTreeRequest;
    // A claim the backend did not answer leaves the request pending: the
    // next catch-up serves it.
    void serve(request, runner).catch(() => handled[kind].delete(request.id));
  };

  const handlers: Record<Kind, (row: Row) => unknown> = {
    queue: handleQueueRun,
    agentRun: handleAgentRun,
    merge: handleMerge,
    push: (row) => handleGitRequest("push", row),
    tree: (row) => handleGitRequest("tree", row),
  };

  // Catch-up: requests written while this computer was away.
  const catchUp = async () => {
    if (!runnerId) return;
    const since = new Date(Date.now() - CATCH_UP_MS).toISOString();
    await Promise.all(
      (Object.keys(REQUEST_TABLES) as Kind[]).map(async (kind) => {
        const { data } = await backendClient
          .from(REQUEST_TABLES[kind])
          .select("*")
          .eq("runner_id", runnerId)
          .eq("status", "pending")
          .gte("created_at", since);
        for (const row of (data ?? []) as Row[]) void handlers[kind](row);
      }),
    );
    const ids = [...remoteRuns.keys()];
    if (ids.length === 0) return;
    const { data, error } = await backendClient.from("agent_run_requests").select("id, status").in("id", ids);
    // unread is not gone: the runs go on until a read says otherwise
    if (error) return;
    const found = new Set<string>();
    for (const row of (data ?? []) as Row[]) {
      if (typeof row.id === "string") found.add(row.id);
      handleAgentRunUpdate(row);
    }
    for (const id of ids) if (!found.has(id)) handleAgentRunUpdate({ id, status: "cancelled" });
  };

  const inserted = (table: string, filter: string, onRow: (row: Row) => unknown) =>
    [
      "postgres_changes",
      { event: "INSERT", schema: "public", table, filter },
      (change: { new?: Row }) => void onRow(change.new ?? {}),
    ] as const;

  const channel = createUniqueChannel(`desktop-queue-host:${userId}`, backendClient)
    .on(...inserted("desktop_queue_runs", `user_id=eq.${userId}`, handlers.queue))
    .on(...inserted("agent_run_requests", `runner_user_id=eq.${userId}`, handlers.agentRun))
    .on(
      "postgres_changes",
      { event: "UPDATE", schema: "public", table: "agent_run_requests", filter: `runner_user_id=eq.${userId}` },
      (change: { new?: Row }) => handleAgentRunUpdate(change.new ?? {}),
    )
    .on(...inserted("desktop_merge_requests", `runner_user_id=eq.${userId}`, handlers.merge))
    .on(...inserted("desktop_push_requests", `requested_by=eq.${userId}`, handlers.push))
    .on(...inserted("desktop_tree_requests", `requested_by=eq.${userId}`, handlers.tree))
    // Rows inserted while the channel was away (a dropped socket it rejoined
    // after, a change stream the server had to restart) come with no event:
    // each (re)join and each "reload" notice reads them instead.
    .on("system", {}, (notice: SystemNotice) => {
      if (isReloadNotice(notice)) void catchUp();
    })
    .subscribe((status: string) => {
      if (status === "SUBSCRIBED") void catchUp();
    });

  const refresh = setInterval(() => void register(), RUNNER_REFRESH_MS);
  const onSettingChange = () => void register();
  window.addEventListener(desktopRunnerSharing.event, onSettingChange);
  window.addEventListener(projectLocalPaths.event, onSettingChange);
  const onPageHide = (event: PageTransitionEvent) => {
    if (event.persisted) return;
    releasedOnHide = true;
    void releaseDesktopRunnerOnExit(deviceId);
  };
  window.addEventListener("pagehide", onPageHide);
  void register();

  return {
    deviceId,
    runnerId: () => runnerId,
    stop: async () => {
      if (!alive) return;
      alive = false;
      publishActiveRunner(null);
      for (const run of remoteRuns.values()) run.abort.abort();
      remoteRuns.clear();
      for (const stopQueue of stopQueues) stopQueue();
      clearInterval(refresh);
      window.removeEventListener(desktopRunnerSharing.event, onSettingChange);
      window.removeEventListener(projectLocalPaths.event, onSettingChange);
      window.removeEventListener("pagehide", onPageHide);
      await backendClient.removeChannel(channel);
      if (!releasedOnHide) await releaseDesktopRunner(deviceId).catch(() => undefined);
    },
  };
}
