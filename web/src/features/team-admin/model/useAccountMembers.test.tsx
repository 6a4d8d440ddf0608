import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

// The signed-in user and the member rows the backend answers, each account's
// read held until the test lets it through.
const session = { accountId: "acc-member", role: "member" };
const reads = new Map<string, (rows: unknown[]) => void>();

vi.mock("@/features/auth", () => ({
  useAuth: () => ({
    user: { id: "u1" },
    currentAccount: { id: session.accountId, role: session.role },
    isAccountOwner: session.role === "owner",
    loadAccounts: async () => undefined,
  }),
}));
vi.mock("../api/accountMembers", () => ({
  loadAccountMembers: (accountId: string) => new Promise((resolve) => reads.set(accountId, resolve)),
  loadAccountInvites: async () => [],
}));

const { useMemberPermissions } = await import("./useAccountMembers");

const row = (role: string, permissions: string[] | null) => ({ user_id: "u1", role, permissions, profile: {} });

describe("the member's rights while they load", () => {
  it.each([
    ["a member whose owner took the task right away", "member", ["chat.write"], false],
    ["a member with the role's rights", "member", null, true],
  ])("grants no write right to %s until the row is in", async (who, role, permissions, writesTasks) => {
    session.accountId = `acc-${who}`;
    session.role = role;
    const view = renderHook(() => useMemberPermissions());
    await waitFor(() => expect(reads.has(session.accountId)).toBe(true));
    expect(view.result.current).toMatchObject({ settled: false, canWriteTasks: false, canWriteChat: false });

    await act(async () => reads.get(session.accountId)!([row(role, permissions)]));
    expect(view.result.current).toMatchObject({ settled: true, canWriteTasks: writesTasks, canWriteChat: true });
  });

  it("grants an owner everything at once", () => {
    session.accountId = "acc-owner";
    session.role = "owner";
    const view = renderHook(() => useMemberPermissions());
    expect(view.result.current).toMatchObject({ settled: false, canWriteTasks: true, canManageAccount: true });
  });
});
