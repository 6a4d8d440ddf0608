import type { AccountInvite, AccountMember } from "../api/accountMembers";

export interface AccountMembersState {
  /** The account whose data the store holds; empty without one. */
  cacheKey: string;
  members: AccountMember[];
  invites: AccountInvite[];
  loading: boolean;
  error: string | null;
}

export interface AccountMembersFetchers {
  members: (accountId: string) => Promise<AccountMember[]>;
  /** Null when the user may not see the account's invitations. */
  invites: ((accountId: string) => Promise<AccountInvite[]>) | null;
}

const EMPTY: AccountMembersState = { cacheKey: "", members: [], invites: [], loading: false, error: null };

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

/**
 * One store of the current account's members and invitations for the whole
 * application. Every load takes a sequence number and each of its steps
 * drops its result once a later load has started, so that overlapping loads
 * never mix two accounts; a load for the account already loading is joined.
 */
export function createAccountMembersStore() {
  let state = EMPTY;
  let sequence = 0;
  let running: { accountId: string; work: Promise<void> } | null = null;
  const listeners = new Set<() => void>();

  const set = (change: Partial<AccountMembersState>) => {
    state = { ...state, ...change };
    listeners.forEach((listener) => listener());
  };

  async function run(accountId: string, mine: number, fetchers: AccountMembersFetchers) {
    const current = () => sequence === mine;
    try {
      const members = await fetchers.members(accountId);
      if (!current()) return;
      set({ cacheKey: accountId, members, invites: state.cacheKey === accountId ? state.invites : [] });
      if (!fetchers.invites) return set({ invites: [], error: null });
      try {
        const invites = await fetchers.invites(accountId);
        if (current()) set({ invites, error: null });
      } catch (failure) {
        if (current()) set({ error: messageOf(failure) });
      }
    } catch (failure) {
      if (current()) set({ error: messageOf(failure) });
    } finally {
      if (current()) set({ loading: false });
    }
  }

  function load(accountId: string | null, fetchers: AccountMembersFetchers, options: { silent?: boolean } = {}) {
    if (!accountId) {
      sequence += 1;
      running = null;
      set(EMPTY);
      return Promise.resolve();
    }
    if (running?.accountId === accountId) return running.work;
    const silent = options.silent ?? (state.cacheKey === accountId && state.members.length > 0);
    // One change, so that no listener sees the new account as loaded before its load began.
    set({
      ...(state.cacheKey === accountId ? {} : { ...EMPTY, cacheKey: accountId }),
      ...(silent ? {} : { loading: true }),
    });
    sequence += 1;
    const work = run(accountId, sequence, fetchers).finally(() => {
      if (running?.work === work) running = null;
    });
    running = { accountId, work };
    return work;
  }

  return {
    get: () => state,
    load,
    /** A write's result applied in place; a load under way no longer overwrites it. */
    update(change: (state: AccountMembersState) => Partial<AccountMembersState>) {
      sequence += 1;
      running = null;
      set({ ...change(state), loading: false });
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export type AccountMembersStore = ReturnType<typeof createAccountMembersStore>;
