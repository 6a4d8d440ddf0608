// The office's first reads, started before the workspace's code is in when a
// window opens on the office: the structure first (a new account's first
// structure read makes its default rooms, which the other reads must see),
// then the presentation documents and the room reads beside one another. The
// office's own loaders take each answer once, while it is fresh; later reads,
// and reads for another account, go to the backend as before.
import { callOfficeRpc } from "@/platform/backend";

export const FIRST_READ_FRESH_MS = 10_000;

const STRUCTURE = "office_get_structure";
const AFTER_STRUCTURE = [
  "office_get_presentation",
  "office_get_room_roster",
  "office_get_seat_preferences",
  "office_get_room_entry_requests",
] as const;

export type AccountRead = typeof STRUCTURE | (typeof AFTER_STRUCTURE)[number];
type Rpc = (name: string, args: Record<string, unknown>) => Promise<unknown>;

export type FirstReads = {
  start(accountId: string): void;
  /** The account's read of `name`: the early answer once while fresh (a failed one read again), else a new read. */
  read<T>(name: AccountRead, accountId: string): Promise<T>;
};

export function createFirstReads(rpc: Rpc, now: () => number = Date.now): FirstReads {
  let started: { accountId: string; at: number; answers: Map<AccountRead, Promise<unknown>> } | null = null;
  const ask = (name: AccountRead, accountId: string) => rpc(name, { p_account_id: accountId });

  return {
    start(accountId) {
      const structure = ask(STRUCTURE, accountId);
      const answers = new Map<AccountRead, Promise<unknown>>([[STRUCTURE, structure]]);
      const afterStructure = structure.then(
        () => undefined,
        () => undefined,
      );
      for (const name of AFTER_STRUCTURE)
        answers.set(
          name,
          afterStructure.then(() => ask(name, accountId)),
        );
      // nobody may take an answer: its failure is not the page's concern until it is taken
      answers.forEach((answer) => answer.catch(() => undefined));
      started = { accountId, at: now(), answers };
    },
    read<T>(name: AccountRead, accountId: string) {
      const early = started?.accountId === accountId ? started.answers.get(name) : undefined;
      if (started && now() - started.at > FIRST_READ_FRESH_MS) started = null;
      if (!early || !started) return ask(name, accountId) as Promise<T>;
      started.answers.delete(name);
      return early.catch(() => ask(name, accountId)) as Promise<T>;
    },
  };
}

/** The window's first reads of the office. */
export const officeFirstReads = createFirstReads((name, args) => callOfficeRpc(name, args));

/** Starts the office's first reads for the account the window last worked in. */
export function startOfficeFirstReads(accountId: string): void {
  officeFirstReads.start(accountId);
}
