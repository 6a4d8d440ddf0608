import { afterEach, describe, expect, it, vi } from "vitest";

// The backend as the service meets it: its registration answers at once, the
// channel is the test's to drive, and the catch-up read finds the pending
// requests the test holds, by table.
const backend = {
  pending: {} as Record<string, Record<string, unknown>[]>,
  system: null as ((message: Record<string, unknown>) => void) | null,
  joined: null as ((status: string) => void) | null,
};

vi.mock("@/features/agents", () => ({
  loadAgentCatalog: async () => ({ available: false, providers: [] }),
  loadRemoteCredentialsStatus: async () => ({ providers: [] }),
}));
vi.mock("@/features/git", () => ({
  encodeDesktopMergeMessage: () => "",
  loadIsolationStatus: async () => ({}),
  mergeTaskForColumn: vi.fn(async () => ({ outcome: "merged", message: "Unito" })),
  resolveProjectGitIdentity: async () => null,
}));
vi.mock("@/features/runners", async () => ({
  ...(await vi.importActual<typeof import("@/features/runners")>("@/features/runners")),
  touchDesktopRunner: async () => "runner-1",
  releaseDesktopRunner: async () => undefined,
}));
vi.mock("@/platform/shell/desktopCommands", () => ({ loadComputerName: async () => "PC" }));
vi.mock("../requests/requestCalls", () => ({
  claimAgentRunRequest: vi.fn(async () => true),
  claimDesktopMergeRequest: vi.fn(async () => true),
  settleAgentRunRequest: vi.fn(async () => true),
  settleDesktopMergeRequest: vi.fn(async () => true),
  touchAgentRunRequest: vi.fn(async () => undefined),
  touchDesktopMergeRequest: vi.fn(async () => undefined),
}));
vi.mock("../serve/gitRequests", () => ({
  serveDesktopPushRequest: vi.fn(async () => undefined),
  serveDesktopTreeRequest: vi.fn(async () => undefined),
}));
vi.mock("@/platform/backend", () => {
  const read = (table: string) => {
    const query = {
      select: () => query,
      eq: () => query,
      in: () => query,
      gte: () => Promise.resolve({ data: backend.pending[table] ?? [], error: null }),
      maybeSingle: () =>
        Promise.resolve({
          data: table === "tasks" ? { id: "task-1", project_id: "p1", git_branch: "task/1" } : { git_enabled: true },
          error: null,
        }),
    };
    return query;
  };
  const channel = {
    on: (type: string, _filter: unknown, handler: (message: Record<string, unknown>) => void) => {
      if (type === "system") backend.system = handler;
      return channel;
    },
    subscribe: (callback: (status: string) => void) => {
      backend.joined = callback;
      return channel;
    },
  };
  return {
    backendClient: {
      from: read,
      channel: () => channel,
      removeChannel: async () => undefined,
      auth: {
        getSession: async () => ({ data: { session: null } }),
        onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
      },
    },
    releaseDesktopRunnerOnExit: async () => undefined,
  };
});

const { startDesktopRunnerService, SETTLE_RETRY_MS } = await import("./runnerService");
const { serveDesktopTreeRequest } = await import("../serve/gitRequests");
const { claimDesktopMergeRequest, settleDesktopMergeRequest } = await import("../requests/requestCalls");
const { mergeTaskForColumn } = await import("@/features/git");
const { projectLocalPaths } = await import("@/features/project-settings");
const { writePersistedSetting } = await import("@/platform/store/persistedSetting");

const treeRequest = (id: string) => ({
  id,
  status: "pending",
  runner_id: "runner-1",
  requested_by: "u1",
  project_id: "p1",
  created_at: new Date().toISOString(),
});

const mergeRequest = (id: string) => ({
  ...treeRequest(id),
  account_id: "a1",
  task_id: "task-1",
  runner_user_id: "u1",
  column: "rilascio",
  merge_target_branch: "main",
  merge_delete_source: false,
});

afterEach(() => {
  backend.pending = {};
  vi.clearAllMocks();
  vi.mocked(serveDesktopTreeRequest).mockClear();
});

describe("the desktop runner service", () => {
  it("serves a request whose insert event it missed when its channel joins again or the server says to reload", async () => {
    const service = startDesktopRunnerService("u1");
    await vi.waitFor(() => expect(service.runnerId()).toBe("runner-1"));

    backend.pending = { desktop_tree_requests: [treeRequest("t1")] };
    backend.joined!("SUBSCRIBED");
    await vi.waitFor(() => expect(serveDesktopTreeRequest).toHaveBeenCalledTimes(1));
    expect(vi.mocked(serveDesktopTreeRequest).mock.calls[0][0]).toMatchObject({ id: "t1" });

    backend.pending = { desktop_tree_requests: [treeRequest("t1"), treeRequest("t2")] };
    backend.system!({ extension: "postgres_changes", status: "error", message: "reload" });
    await vi.waitFor(() => expect(serveDesktopTreeRequest).toHaveBeenCalledTimes(2));
    expect(vi.mocked(serveDesktopTreeRequest).mock.calls[1][0]).toMatchObject({ id: "t2" });
    await service.stop();
  });

  it("tries a merge again when its claim did not reach the backend, and tells its end again until it is heard", async () => {
    writePersistedSetting(projectLocalPaths, { p1: "/tmp/project" }, "u1");
    vi.mocked(claimDesktopMergeRequest).mockRejectedValueOnce(new Error("Failed to fetch"));
    vi.mocked(settleDesktopMergeRequest).mockRejectedValueOnce(new Error("Failed to fetch"));
    const service = startDesktopRunnerService("u1");
    await vi.waitFor(() => expect(service.runnerId()).toBe("runner-1"));

    backend.pending = { desktop_merge_requests: [mergeRequest("m1")] };
    backend.joined!("SUBSCRIBED");
    await vi.waitFor(() => expect(claimDesktopMergeRequest).toHaveBeenCalledTimes(1));
    expect(mergeTaskForColumn).not.toHaveBeenCalled();

    backend.joined!("SUBSCRIBED");
    await vi.waitFor(() => expect(mergeTaskForColumn).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(settleDesktopMergeRequest).toHaveBeenCalledTimes(2), {
      timeout: SETTLE_RETRY_MS * 3,
    });
    expect(vi.mocked(settleDesktopMergeRequest).mock.calls[1].slice(0, 3)).toEqual(["m1", "done", "Unito"]);
    await service.stop();
  });
});
