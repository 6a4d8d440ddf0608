import { expect, it } from "vitest";
import type { AccountMember } from "../api/accountMembers";
import { createAccountMembersStore } from "./accountMembersStore";

const member = (accountId: string) => ({ id: accountId, account_id: accountId }) as AccountMember;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

it("drops a slow load of the previous account when the user has switched", async () => {
  const store = createAccountMembersStore();
  const slow = deferred<AccountMember[]>();
  const first = store.load("a", { members: () => slow.promise, invites: null });
  await store.load("b", { members: async () => [member("b")], invites: null });
  slow.resolve([member("a")]);
  await first;
  expect(store.get()).toMatchObject({ cacheKey: "b", members: [member("b")], loading: false });
});

it("joins a load already under way for the same account", async () => {
  const store = createAccountMembersStore();
  let calls = 0;
  const fetchers = { members: async () => (calls++, [member("a")]), invites: null };
  await Promise.all([store.load("a", fetchers), store.load("a", fetchers)]);
  expect(calls).toBe(1);
});

it("keeps the members when only the invitations fail", async () => {
  const store = createAccountMembersStore();
  await store.load("a", {
    members: async () => [member("a")],
    invites: async () => Promise.reject(new Error("no invites")),
  });
  expect(store.get()).toMatchObject({ members: [member("a")], error: "no invites" });
});
