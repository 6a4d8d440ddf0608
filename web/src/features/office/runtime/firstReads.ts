// The office's first reads, started before the workspace's code is in when a
// window opens on the office: the structure first (a new account's first
// structure read makes its default rooms, which the other reads must see),
// then the presentation documents and the room reads beside one another.
//
// An early answer is never older than what the page knows: each is taken once,
// by the first read of its kind, within a few seconds of the start; a read of
// that kind before the start, a change the page makes to the office, or a
// change it hears of drops the answers not yet taken, and those reads go to
// the backend as before.
import { callOfficeRpc } from "@/platform/backend";

export const FIRST_READ_FRESH_MS = 4_000;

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
  /** Starts the early reads, unless the office has read already. */
  start(accountId: string): void;
  /** The account's read of `name`: its early answer when still usable (a failed one read again), else a new read. */
  read<T>(name: AccountRead, accountId: string): Promise<T>;
  /** Drops every early answer not yet taken: the page changed the office or heard of a change. */
  drop(): void;
};

export function createFirstReads(rpc: Rpc, now: () => number = Date.now): FirstReads {
  let early: { accountId: string; at: number; answers: Map<AccountRead, Promise<unknown>> } | null = null;
  let read = false;
  const ask = (name: AccountRead, accountId: string) => rpc(name, { p_account_id: accountId });

  return {
    start(accountId) {
      if (read) return;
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
      early = { accountId, at: now(), answers };
    },
    read<T>(name: AccountRead, accountId: string) {
      read = true;
      const usable = early && early.accountId === accountId && now() - early.at <= FIRST_READ_FRESH_MS;
      const answer = usable ? early!.answers.get(name) : undefined;
      // whichever read of this kind comes first ends its early answer
      early?.answers.delete(name);
      if (!answer) return ask(name, accountId) as Promise<T>;
      return answer.catch(() => ask(name, accountId)) as Promise<T>;
    },
    drop() {
      early = null;
    },
  };
}

/** The window's first reads of the office. */
export const officeFirstReads = createFirstReads((name, args) => callOfficeRpc(name, args));
