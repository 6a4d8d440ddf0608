import { afterEach, describe, expect, it, vi } from "vitest";

// The backend as the service meets it: its registration answers at once, the
// channel is the test's to drive, and the catch-up read finds the pending
// tree requests the test holds.
const backend = {
  pending: [] as Record<string, unknown>[],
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
  mergeTaskForColumn: async () => undefined,
  resolveProjectGitIdentity: async () => null,
}));
vi.mock("@/features/runners", async () => ({
  ...(await vi.importActual<typeof import("@/features/runners")>("@/features/runners")),
  touchDesktopRunner: async () => "runner-1",
  releaseDesktopRunner: async () => undefined,
}));
vi.mock("@/platform/shell/desktopCommands", () => ({ loadComputerName: async () => "PC" }));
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
      gte: () => Promise.resolve({ data: table === "desktop_tree_requests" ? backend.pending : [], error: null }),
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

const { startDesktopRunnerService } = await import("./runnerService");
const { serveDesktopTreeRequest } = await import("../serve/gitRequests");

const treeRequest = (id: string) => ({
  id,
  status: "pending",
  runner_id: "runner-1",
  requested_by: "u1",
  project_id: "p1",
  created_at: new Date().toISOString(),
});

afterEach(() => {
  backend.pending = [];
  vi.mocked(serveDesktopTreeRequest).mockClear();
});

describe("the desktop runner service", () => {
  it("serves a request whose insert event it missed when its channel joins again or the server says to reload", async () => {
    const service = startDesktopRunnerService("u1");
    await vi.waitFor(() => expect(service.runnerId()).toBe("runner-1"));

    backend.pending = [treeRequest("t1")];
    backend.joined!("SUBSCRIBED");
    await vi.waitFor(() => expect(serveDesktopTreeRequest).toHaveBeenCalledTimes(1));
    expect(vi.mocked(serveDesktopTreeRequest).mock.calls[0][0]).toMatchObject({ id: "t1" });

    backend.pending = [treeRequest("t1"), treeRequest("t2")];
    backend.system!({ extension: "postgres_changes", status: "error", message: "reload" });
    await vi.waitFor(() => expect(serveDesktopTreeRequest).toHaveBeenCalledTimes(2));
    expect(vi.mocked(serveDesktopTreeRequest).mock.calls[1][0]).toMatchObject({ id: "t2" });
    await service.stop();
  });
});
