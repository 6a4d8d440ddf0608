// A backend client whose channels let a test play the server's part, and
// whose reads answer the rows the test puts in a table: for the stores kept
// from change events, which must catch up on what they may have missed.
// A test file mocks the client with it:
//   vi.mock("@/platform/backend", async (original) =>
//     (await import("@/test/catchUpBackend")).mockedBackend(await original()));
import { afterEach, describe, expect, it, vi } from "vitest";

type Listener = (payload: unknown) => void;
const server = {
  rows: {} as Record<string, unknown[]>,
  notices: [] as Listener[],
  statuses: [] as Array<(status: string) => void>,
};

function answer(table: string) {
  const rows = server.rows[table] ?? [];
  const query: Record<string, unknown> = {};
  for (const step of ["select", "eq", "is", "in", "or", "gte", "order", "limit"]) query[step] = () => query;
  query.maybeSingle = async () => ({ data: rows[0] ?? null, error: null });
  query.then = (resolve: (value: unknown) => void) => resolve({ data: rows, error: null });
  return query;
}

export function mockedBackend<Real extends { backendClient: object }>(real: Real): Real {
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
  const backendClient = Object.assign(Object.create(real.backendClient) as object, {
    channel,
    from: answer,
    removeChannel: async () => "ok",
  });
  return { ...real, backendClient };
}

/** A store that starts following, hands what it reports to `seen`, and what it should report on catching up. */
export type CatchingUpStore = {
  name: string;
  rows: Record<string, unknown[]>;
  follow(seen: (...reported: unknown[]) => void): () => void;
  reported: unknown[][];
};

/** Each store is told once by a reload notice and once by a rejoin that it may have missed changes. */
export function describeCatchingUp(stores: CatchingUpStore[]) {
  afterEach(() => Object.assign(server, { rows: {}, notices: [], statuses: [] }));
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
}
