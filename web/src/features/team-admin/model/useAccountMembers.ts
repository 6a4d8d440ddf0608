import { useCallback, useEffect, useMemo, useSyncExternalStore } from "react";
import { useAuth } from "@/features/auth";
import {
  deleteAccountInvite,
  inviteAccountMember,
  loadAccountInvites,
  loadAccountMembers,
  removeAccountMember,
  setAccountMemberPermissions,
  setAccountMemberRole,
} from "../api/accountMembers";
import { createAccountMembersStore } from "./accountMembersStore";
import { ACCOUNT_PERMISSIONS, effectivePermissions, hasPermission, type AccountPermission } from "./permissions";

// Shared by every view, so that they all show the same members.
const store = createAccountMembersStore();

function useStoreState() {
  return useSyncExternalStore(store.subscribe, store.get);
}

/** The signed-in user's role and rights in the current account, as the store holds them now. */
function useMemberRights() {
  const { user, currentAccount } = useAuth();
  const state = useStoreState();
  const accountId = currentAccount?.id ?? null;
  const held = accountId !== null && state.cacheKey === accountId;
  const mine = held ? state.members.find((member) => member.user_id === user?.id) : undefined;
  const role = mine?.role ?? currentAccount?.role ?? null;
  // Settled once the member row is known or the load that would bring it has ended.
  const settled = Boolean(mine) || (held && !state.loading);
  return useMemo(() => {
    const list = mine?.permissions ?? null;
    // An owner may do everything whatever the row says; anybody else's rights
    // are granted only once known, so no write control shows and then vanishes.
    const known = settled || role === "owner";
    const may = (permission: AccountPermission) => known && hasPermission(role, list, permission);
    return {
      role,
      memberLoaded: Boolean(mine),
      settled,
      permissions: role && known ? effectivePermissions(list, role) : [],
      hasPermission: may,
      canWriteProjects: may("project.write"),
      canWriteTasks: may("task.write"),
      canWriteChat: may("chat.write"),
      canManageAccount: may("account.write"),
      canManageAgents: may("agent.write"),
      canCreateAgents: may("agent.create"),
      canInviteMembers: may("account.invite"),
    };
  }, [role, mine, settled]);
}

/** How the members store is read for this user: with the invitations only when the user may see them. */
function useMembersFetch(rights: ReturnType<typeof useMemberRights>) {
  const { currentAccount, isAccountOwner } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const canInviteMembers = rights.memberLoaded ? rights.canInviteMembers : isAccountOwner;
  const mayListInvites = isAccountOwner || canInviteMembers;
  const fetchMembers = useCallback(
    (options: { silent?: boolean } = {}) =>
      store.load(
        accountId,
        { members: loadAccountMembers, invites: mayListInvites ? loadAccountInvites : null },
        options,
      ),
    [accountId, mayListInvites],
  );
  return { accountId, canInviteMembers, fetchMembers };
}

/**
 * The signed-in user's role and rights in the current account. The rights
 * an owner gave beyond the role's defaults live on the member row, so the
 * first view that asks reads the members when the store holds none of this
 * account yet; `settled` tells when that answer is in.
 */
export function useMemberPermissions() {
  const rights = useMemberRights();
  const { accountId, fetchMembers } = useMembersFetch(rights);
  const held = useStoreState().cacheKey === accountId;
  useEffect(() => {
    if (!held) void fetchMembers();
  }, [held, fetchMembers]);
  return rights;
}

/** The current account's members and invitations, and the owner's operations on them. */
export function useAccountMembers() {
  const { currentAccount, isAccountOwner, loadAccounts } = useAuth();
  const state = useStoreState();
  const { accountId, canInviteMembers, fetchMembers } = useMembersFetch(useMemberRights());

  useEffect(() => {
    void fetchMembers();
  }, [fetchMembers]);

  const operations = useMemo(
    () => ({
      async inviteMember(email: string, role: string, permissions: AccountPermission[]) {
        await inviteAccountMember(email, role, permissions);
        await fetchMembers({ silent: true });
      },
      async removeInvite(id: string) {
        await deleteAccountInvite(id);
        store.update((now) => ({ invites: now.invites.filter((invite) => invite.id !== id) }));
      },
      async removeMember(userId: string) {
        await removeAccountMember(userId);
        await fetchMembers({ silent: true });
      },
      async updateMemberRole(userId: string, role: string) {
        await setAccountMemberRole(userId, role);
        store.update((now) => ({
          members: now.members.map((member) => (member.user_id === userId ? { ...member, role } : member)),
        }));
        // The backend may move rights that only followed the old role.
        await fetchMembers({ silent: true });
      },
      async updateMemberPermissions(userId: string, permissions: AccountPermission[]) {
        const ordered = ACCOUNT_PERMISSIONS.filter((name) => permissions.includes(name));
        await setAccountMemberPermissions(userId, ordered);
        store.update((now) => ({
          members: now.members.map((member) =>
            member.user_id === userId ? { ...member, permissions: ordered } : member,
          ),
        }));
        await loadAccounts();
      },
    }),
    [fetchMembers, loadAccounts],
  );

  const shown = state.cacheKey === accountId ? state : { ...state, members: [], invites: [] };
  return {
    members: shown.members,
    invites: shown.invites,
    loading: shown.loading,
    error: shown.error,
    currentAccount,
    isAccountOwner,
    canInviteMembers,
    fetchMembers,
    ...operations,
  };
}
