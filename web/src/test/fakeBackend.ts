/** One call on a query builder: the method and its arguments. */
export type QueryStep = [method: string, ...args: unknown[]];

/** A table query as the code under test built it. */
export interface RecordedQuery {
  table: string;
  steps: QueryStep[];
}

export type Answer = { data: unknown; error: { message: string; code?: string } | null };

/**
 * A stand-in for the backend client's table queries: every query is
 * recorded step by step and answered by `answer` once awaited.
 */
export function fakeTables(answer: (query: RecordedQuery) => Answer) {
  const queries: RecordedQuery[] = [];
  function from(table: string) {
    const query: RecordedQuery = { table, steps: [] };
    queries.push(query);
    const builder: Record<string, unknown> = new Proxy(
      {},
      {
        get(_target, method: string) {
          if (method === "then") {
            return (resolve: (value: Answer) => unknown, reject: (reason: unknown) => unknown) =>
              Promise.resolve()
                .then(() => answer(query))
                .then(resolve, reject);
          }
          return (...args: unknown[]) => {
            query.steps.push([method, ...args]);
            return builder;
          };
        },
      },
    );
    return builder;
  }
  return { from, queries };
}

/** The arguments of the first step with that method, or undefined. */
export function stepArgs(query: RecordedQuery, method: string): unknown[] | undefined {
  return query.steps.find(([name]) => name === method)?.slice(1);
}

type RpcAnswer = { data: unknown; error: unknown };

/**
 * A backend client for a rendered page: table queries go to `tables`, RPCs
 * go to `rpc` (by default they answer nothing), realtime channels never
 * deliver and `userId` is signed in.
 */
export function fakeBackendClient(
  tables: { from(table: string): unknown },
  userId = "me",
  rpc: (name: string) => Promise<RpcAnswer> = async () => ({ data: null, error: null }),
) {
  return {
    rpc,
    from: (table: string) => tables.from(table),
    channel: () => ({
      on() {
        return this;
      },
      subscribe() {
        return this;
      },
    }),
    removeChannel: () => undefined,
    storage: { from: () => ({ createSignedUrl: async () => ({ data: null, error: null }) }) },
    auth: {
      getSession: async () => ({ data: { session: { user: { id: userId } } } }),
      onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
    },
  };
}
