import type { Session } from "@supabase/supabase-js";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { backendClient, callOfficeRpc, isOnline, settleWithin } from "@/platform/backend";
import { listMyAccounts, type MyAccount } from "../api";
import { authErrorText } from "../model/authErrorText";
import { translate } from "@/platform/i18n/translator";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { appLinkTo } from "../appLinks";
import "../recoveryLink";
import { closeOfficeProcesses, closeOfficeProcessesQuietly } from "../officeProcesses";
import { isProfileApproved, isValidAvatarValue, loadOwnProfile, messageOf } from "../profile";
import { clearSnapshot, readSnapshot, writeSnapshot } from "../snapshot";
import type { AuthContextValue, AuthUser, Profile, ProfileChanges } from "../model/types";

const ONLINE_LIMIT_MS = 8_000;
const OFFLINE_LIMIT_MS = 800;

function timeLimit(): number {
  return isOnline() ? ONLINE_LIMIT_MS : OFFLINE_LIMIT_MS;
}

const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth deve essere usato dentro AuthProvider");
  return value;
}

/** Holds who is signed in, their profile and accounts, and the operations that change them. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  const [user, setUser] = useState<AuthUser | null>(null);
  const [profile, setProfile] = useState<Profile | null>(null);
  const [accounts, setAccounts] = useState<MyAccount[]>([]);
  const [loading, setLoading] = useState(true);
  const [accountsLoading, setAccountsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const accountsLoadedOnce = useRef(false);
  // Counts this window's own changes of the profile (an account joined or
  // switched to): a profile read that started before one of them answers the
  // older row and must not replace the newer one.
  const profileChanges = useRef(0);
  const userId = user?.id ?? null;

  useSessionFollower({ setSession, setUser, setProfile, setAccounts, setLoading });

  // Account lists are asked for from several places (sign-in, a joined
  // account, the profile loader, the window coming back). Every caller gets
  // the answer of the newest request, so an older list never replaces a
  // newer one (an account just joined would vanish again).
  const newestAccounts = useRef<Promise<MyAccount[]> | null>(null);
  const fetchAccounts = useCallback(async (): Promise<MyAccount[]> => {
    let request = listMyAccounts();
    newestAccounts.current = request;
    let list = await request;
    while (newestAccounts.current !== request) {
      request = newestAccounts.current;
      list = await request;
    }
    return list;
  }, []);

  const loadAccounts = useCallback(
    async ({ silent = false }: { silent?: boolean } = {}) => {
      if (!silent) setAccountsLoading(true);
      try {
        const list = await fetchAccounts();
        setAccounts(list);
        return list;
      } finally {
        if (!silent) setAccountsLoading(false);
      }
    },
    [fetchAccounts],
  );

  const ensureCurrentAccount = useCallback(async (held: Profile | null, list: MyAccount[]) => {
    if (!held || list.length === 0) return;
    const current = held.current_account_id;
    if (current && list.some((account) => account.id === current)) return;
    const first = list[0].id;
    await closeOfficeProcessesQuietly();
    await callOfficeRpc("switch_account", { p_account_id: first });
    setProfile((previous) => (previous ? { ...previous, current_account_id: first } : previous));
  }, []);

  useProfileLoader({
    userId,
    setProfile,
    setAccounts,
    setAccountsLoading,
    accountsLoadedOnce,
    profileChanges,
    fetchAccounts,
    ensureCurrentAccount,
  });
  useAccountsFollower(userId, loadAccounts, setAccounts);

  useEffect(() => {
    if (user && isProfileApproved(profile) && profile && accounts.length > 0) {
      writeSnapshot({ userId: user.id, profile, accounts });
    }
  }, [user, profile, accounts]);

  const signOutAfterRefusal = useCallback(async (key: string): Promise<never> => {
    await backendClient.auth.signOut();
    const text = translate(key);
    setError(text);
    throw new Error(text);
  }, []);

  const login = useCallback(
    async (email: string, password: string) => {
      setError(null);
      const { data, error: failure } = await backendClient.auth.signInWithPassword({ email, password });
      if (failure || !data.user) {
        const text = authErrorText(failure);
        setError(text);
        throw new Error(text);
      }
      const loaded = await loadOwnProfile(data.user.id);
      if (!loaded) return signOutAfterRefusal("errors.profileLoadRetry");
      if (!isProfileApproved(loaded)) return signOutAfterRefusal("errors.accountInactive");
      setProfile(loaded);
      const list = await loadAccounts();
      await ensureCurrentAccount(loaded, list);
      const again = await loadOwnProfile(data.user.id);
      if (again) setProfile(again);
    },
    [ensureCurrentAccount, loadAccounts, signOutAfterRefusal],
  );

  const logout = useCallback(async () => {
    setError(null);
    await backendClient.auth.signOut();
    clearSnapshot();
    setProfile(null);
    setAccounts([]);
  }, []);

  const updateProfile = useCallback(
    async (changes: ProfileChanges) => {
      if (!userId) throw new Error(translate("errors.mustBeAuthenticated"));
      const row = profileRowChanges(changes);
      if (Object.keys(row).length === 0) return;
      const { error: failure } = await backendClient.from("profiles").update(row).eq("id", userId);
      if (failure) throw new Error(failure.message);
      if (changes.locale !== undefined) {
        await backendClient.auth.updateUser({ data: { locale: changes.locale } });
      }
      setProfile((previous) => (previous ? { ...previous, ...row } : previous));
    },
    [userId],
  );

  const requestPasswordReset = useCallback(async (email: string) => {
    setError(null);
    const { error: failure } = await backendClient.auth.resetPasswordForEmail(email, {
      redirectTo: appLinkTo("/reset-password"),
    });
    if (failure) {
      const text = authErrorText(failure);
      setError(text);
      throw new Error(text);
    }
  }, []);

  const updatePassword = useCallback(async (password: string) => {
    setError(null);
    const { error: failure } = await backendClient.auth.updateUser({ password });
    if (failure) {
      const text = authErrorText(failure);
      setError(text);
      throw new Error(text);
    }
  }, []);

  const refreshProfile = useCallback(async () => {
    setProfile(userId ? await loadOwnProfile(userId) : null);
  }, [userId]);

  const switchAccount = useCallback(async (accountId: string) => {
    await closeOfficeProcesses();
    await callOfficeRpc("switch_account", { p_account_id: accountId });
    profileChanges.current += 1;
    setProfile((previous) => (previous ? { ...previous, current_account_id: accountId } : previous));
  }, []);

  const joinAccount = useCallback(
    async (procedure: string, args: Record<string, unknown>) => {
      const account = await callOfficeRpc<MyAccount>(procedure, args);
      profileChanges.current += 1;
      setProfile((previous) => (previous ? { ...previous, current_account_id: account.id } : previous));
      await loadAccounts();
      return account;
    },
    [loadAccounts],
  );
  const createAccount = useCallback((name: string) => joinAccount("create_account", { p_name: name }), [joinAccount]);
  const acceptInvite = useCallback(
    (token: string) => joinAccount("accept_account_invite", { p_token: token }),
    [joinAccount],
  );

  const value = useMemo<AuthContextValue>(() => {
    const currentAccount = accounts.find((account) => account.id === profile?.current_account_id) ?? null;
    return {
      session,
      user,
      profile,
      accounts,
      currentAccount,
      loading,
      accountsLoading,
      error,
      isAccountOwner: currentAccount?.role === "owner",
      hasAccountAccess: Boolean(profile?.current_account_id && currentAccount),
      isApproved: isProfileApproved(profile),
      login,
      logout,
      updateProfile,
      requestPasswordReset,
      updatePassword,
      refreshProfile,
      loadAccounts,
      switchAccount,
      createAccount,
      acceptInvite,
    };
  }, [
    session,
    user,
    profile,
    accounts,
    loading,
    accountsLoading,
    error,
    login,
    logout,
    updateProfile,
    requestPasswordReset,
    updatePassword,
    refreshProfile,
    loadAccounts,
    switchAccount,
    createAccount,
    acceptInvite,
  ]);
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

function profileRowChanges(changes: ProfileChanges): Partial<Profile> {
  const row: Partial<Profile> = {};
  if (changes.fullName !== undefined) row.full_name = changes.fullName;
  if (changes.description !== undefined) row.description = changes.description?.trim() ?? null;
  if (changes.locale !== undefined) row.locale = changes.locale;
  if (changes.avatar !== undefined) {
    if (changes.avatar !== null && !isValidAvatarValue(changes.avatar))
      throw new Error(translate("errors.invalidAvatar"));
    row.avatar = changes.avatar;
  }
  return row;
}

type Setter<T> = (value: T | ((previous: T) => T)) => void;

/** Follows the backend's authentication session from start-up on. */
function useSessionFollower(state: {
  setSession: Setter<Session | null>;
  setUser: Setter<AuthUser | null>;
  setProfile: Setter<Profile | null>;
  setAccounts: Setter<MyAccount[]>;
  setLoading: Setter<boolean>;
}) {
  const { setSession, setUser, setProfile, setAccounts, setLoading } = state;
  useEffect(() => {
    let active = true;
    const snapshot = readSnapshot();
    if (snapshot) {
      setUser({ id: snapshot.userId, email: snapshot.profile.email });
      setProfile(snapshot.profile);
      setAccounts(snapshot.accounts);
      setLoading(false);
    }

    const applySession = (found: Session | null) => {
      if (!active) return;
      setSession(found);
      if (found?.user) setUser(found.user);
      else if (!isOnline() && readSnapshot()) setUser((previous) => previous);
      else {
        setUser(null);
        if (isOnline()) clearSnapshot();
      }
      setLoading(false);
    };
    const request = backendClient.auth.getSession().then(
      ({ data }) => data.session,
      () => null,
    );
    void settleWithin(request, timeLimit()).then((found) => {
      if (found !== undefined) return applySession(found);
      if (active) setLoading(false);
      void request.then(applySession);
    });

    const { data } = backendClient.auth.onAuthStateChange((event, changed) => {
      if (!active) return;
      setSession(changed);
      if (event === "SIGNED_OUT") void closeOfficeProcessesQuietly();
      const keepOfflineUser = !changed?.user && !isOnline() && readSnapshot() !== null;
      if (event !== "TOKEN_REFRESHED" && !keepOfflineUser) setUser(changed?.user ?? null);
      setLoading(false);
    });
    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, [setSession, setUser, setProfile, setAccounts, setLoading]);
}

/** Loads and guards the profile and accounts of each newly signed-in user. */
function useProfileLoader(state: {
  userId: string | null;
  setProfile: Setter<Profile | null>;
  setAccounts: Setter<MyAccount[]>;
  setAccountsLoading: Setter<boolean>;
  accountsLoadedOnce: { current: boolean };
  profileChanges: { current: number };
  fetchAccounts: () => Promise<MyAccount[]>;
  ensureCurrentAccount: (profile: Profile | null, list: MyAccount[]) => Promise<void>;
}) {
  const {
    userId,
    setProfile,
    setAccounts,
    setAccountsLoading,
    accountsLoadedOnce,
    profileChanges,
    fetchAccounts,
    ensureCurrentAccount,
  } = state;
  useEffect(() => {
    if (!userId) {
      setProfile(null);
      setAccounts([]);
      accountsLoadedOnce.current = false;
      return;
    }
    let cancelled = false;
    const snapshot = readSnapshot();
    const own = snapshot?.userId === userId ? snapshot : null;
    if (own) {
      setProfile((previous) => (previous?.id === userId ? previous : own.profile));
      setAccounts((previous) => (previous.length > 0 ? previous : own.accounts));
      accountsLoadedOnce.current = true;
    }
    if (!isOnline() && own) return;

    const signOutUnapproved = async () => {
      await backendClient.auth.signOut();
      clearSnapshot();
      setProfile(null);
      setAccounts([]);
    };

    const load = async () => {
      const changesAtStart = profileChanges.current;
      const outdated = () => profileChanges.current !== changesAtStart;
      const loaded = await settleWithin(loadOwnProfile(userId), timeLimit()).catch(() => null);
      if (cancelled) return;
      if (!loaded) {
        if (!own && isOnline()) setProfile(null);
        return;
      }
      if (!isProfileApproved(loaded)) return signOutUnapproved();
      if (!outdated()) setProfile(loaded);
      const silent = accountsLoadedOnce.current || !isOnline();
      if (!silent) setAccountsLoading(true);
      try {
        const list = await fetchAccounts();
        accountsLoadedOnce.current = true;
        if (cancelled) return;
        setAccounts(list);
        // an account joined meanwhile is the current one already
        if (!outdated()) await ensureCurrentAccount(loaded, list);
        const changesBeforeAgain = profileChanges.current;
        const again = await loadOwnProfile(userId);
        if (!cancelled && again && profileChanges.current === changesBeforeAgain) setProfile(again);
      } catch (failure) {
        console.error("Errore caricamento account:", messageOf(failure));
        if (!cancelled && !own) setAccounts([]);
      } finally {
        if (!silent) setAccountsLoading(false);
      }
    };
    void load();

    // A fixed name: the backend authorises this channel for its own user only.
    const channel = subscribeCatchingUp(
      backendClient
        .channel("profile-" + userId)
        .on(
          "postgres_changes",
          { event: "UPDATE", schema: "public", table: "profiles", filter: `id=eq.${userId}` },
          (change) => {
            if (cancelled) return;
            const row = change.new as Profile;
            if (!isProfileApproved(row)) void signOutUnapproved();
            else setProfile(row);
          },
        ),
      () => void load(),
    );
    return () => {
      cancelled = true;
      void backendClient.removeChannel(channel);
    };
  }, [
    userId,
    setProfile,
    setAccounts,
    setAccountsLoading,
    accountsLoadedOnce,
    profileChanges,
    fetchAccounts,
    ensureCurrentAccount,
  ]);
}

/** Keeps the account list fresh while a user is signed in. */
function useAccountsFollower(
  userId: string | null,
  loadAccounts: (options?: { silent?: boolean }) => Promise<MyAccount[]>,
  setAccounts: Setter<MyAccount[]>,
) {
  useEffect(() => {
    if (!userId) return;
    const reload = () =>
      void loadAccounts({ silent: true }).catch((failure: unknown) =>
        console.error("Errore caricamento account:", messageOf(failure)),
      );
    const reloadWhenVisible = () => document.visibilityState === "visible" && reload();
    document.addEventListener("visibilitychange", reloadWhenVisible);
    const channel = subscribeCatchingUp(
      createUniqueChannel("accounts:" + userId, backendClient).on(
        "postgres_changes",
        { event: "UPDATE", schema: "public", table: "accounts" },
        (change) => {
          const row = change.new as Partial<MyAccount>;
          if (typeof row.id !== "string" || typeof row.games_leaderboard_visible !== "boolean") return;
          const visible = row.games_leaderboard_visible;
          setAccounts((list) =>
            list.map((account) =>
              account.id === row.id ? { ...account, games_leaderboard_visible: visible } : account,
            ),
          );
        },
      ),
      reload,
    );
    return () => {
      document.removeEventListener("visibilitychange", reloadWhenVisible);
      void backendClient.removeChannel(channel);
    };
  }, [userId, loadAccounts, setAccounts]);
}
