import { afterEach, describe, expect, it, vi } from "vitest";

// A backend client whose channels let the test play the server's part, and
// whose reads answer the rows the test puts in a table.
type Listener = (payload: unknown) => void;
const server = {
  rows: {} as Record<string, unknown[]>,
  notices: [] as Listener[],
  statuses: [] as Array<(status: string) => void>,
};

function answer(table: string) {
  const rows = server.rows[table] ?? [];
  const query: Record<string, unknown> = {};
  for (const step of ["select", "eq", "is", "in", "gte", "order", "limit"]) query[step] = () => query;
  query.maybeSingle = async () => ({ data: rows[0] ?? null, error: null });
  query.then = (resolve: (value: unknown) => void) => resolve({ data: rows, error: null });
  return query;
}

vi.mock("@/platform/backend", async (original) => {
  const channel = () => {
    const made = {
      on(type: string, _filter: unknown, listener: Listener) {
        if (type === "system") server.notices.push(listener);
        return made;
      },
      subscribe(callback: (status: string) => void) {
        server.statuses.push(callback);
        return made;
      },
    };
    return made;
  };
  const real = await original<{ backendClient: object }>();
  const backendClient = Object.assign(Object.create(real.backendClient) as object, {
    channel,
    from: answer,
    removeChannel: async () => "ok",
  });
  return { ...real, backendClient };
});

const { watchNotifications } = await import("@/features/persona/updates/notificationsApi");
const { LIVE_MESSAGES } = await import("@/features/persona/chat/useConversation");
const { LIVE_OBSERVATION } = await import("@/features/persona/observation/observationApi");
const { backendQueueRunWatch } = await import("@/features/task-runs/api/runBackend");
const { watchArcadeTable } = await import("@/features/arcade/model/arcadeApi");

const scope = { accountId: "a1", userId: "u1", projectId: null, taskId: null };
const message = { id: "m1", account_id: "a1", project_id: null, role: "assistant", content: "ciao" };

afterEach(() => Object.assign(server, { rows: {}, notices: [], statuses: [] }));

// Each store starts following, hands what it reports to `seen`, and is told
// once by a reload notice and once by a rejoin that it may have missed changes.
const stores: Array<{
  name: string;
  rows: Record<string, unknown[]>;
  follow(seen: (...reported: unknown[]) => void): () => void;
  reported: unknown[][];
}> = [
  {
    name: "notifications",
    rows: {},
    follow: (seen) => watchNotifications(scope, () => seen("changed")),
    reported: [["changed"], ["changed"]],
  },
  {
    name: "persona conversation",
    rows: { office_brain_messages: [message] },
    follow: (seen) => LIVE_MESSAGES.follow(scope, (row) => seen(row.id)),
    reported: [["m1"], ["m1"]],
  },
  {
    name: "persona observation",
    rows: {},
    follow: (seen) =>
      LIVE_OBSERVATION.watch(scope, { alertsChanged: () => seen("alerts"), officeChanged: () => seen("office") }),
    reported: [["alerts"], ["office"], ["alerts"], ["office"]],
  },
  {
    name: "arcade table",
    rows: {},
    follow: (seen) =>
      watchArcadeTable(
        "a1",
        "z1",
        () => seen("changed"),
        () => seen("failed"),
      ),
    reported: [["changed"], ["failed"], ["changed"]],
  },
  {
    name: "queue run",
    rows: { desktop_queue_runs: [{ status: "done", message: "fatto" }] },
    follow: (seen) => backendQueueRunWatch.subscribe("r1", seen),
    reported: [[{ status: "done", message: "fatto" }], [{ status: "done", message: "fatto" }]],
  },
];

describe("stores kept from change events catch up on what they may have missed", () => {
  it.each(stores)("$name reads again on the reload notice and on a rejoin", async (store) => {
    server.rows = store.rows;
    const seen = vi.fn();
    const stop = store.follow(seen);
    for (const status of server.statuses) status("SUBSCRIBED");
    expect(server.notices).toHaveLength(1);
    expect(seen).not.toHaveBeenCalled();
    server.notices[0]!({ extension: "postgres_changes", status: "error", message: "reload" });
    server.statuses[0]!("CHANNEL_ERROR");
    server.statuses[0]!("SUBSCRIBED");
    await vi.waitFor(() => expect(seen.mock.calls).toEqual(store.reported));
    stop();
  });
});
