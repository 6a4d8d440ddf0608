import { safeAppPath } from "@/platform/navigation/safeAppPath";

export const HOME_PATH = "/dashboard";
export const LOGIN_PATH = "/login";
export const ONBOARDING_PATH = "/onboarding";
export const PUBLIC_SIGN_IN_PATHS = ["/login", "/forgot-password"];

/** What the guards read from the account context. */
export type GuardState = {
  loading: boolean;
  user: { id: string } | null;
  profile: { status: string } | null;
  accounts: readonly unknown[];
  accountsLoading: boolean;
  hasAccountAccess: boolean;
};

export type GuardDecision = { kind: "loading" } | { kind: "redirect"; to: string } | { kind: "page" };

const LOADING: GuardDecision = { kind: "loading" };
const PAGE: GuardDecision = { kind: "page" };
const redirect = (to: string): GuardDecision => ({ kind: "redirect", to });

const approved = (state: GuardState) => state.profile?.status === "approved";
const profilePending = (state: GuardState) => state.user !== null && state.profile === null;
const accountsPending = (state: GuardState) => state.accountsLoading && state.accounts.length === 0;

/** "/", "/login", "/register", "/forgot-password". */
export function publicGuardDecision(
  state: GuardState,
  pathname: string,
  search: string,
  desktop: boolean,
): GuardDecision {
  if (state.loading || profilePending(state)) return LOADING;
  if (state.user && approved(state)) {
    return redirect(safeAppPath(new URLSearchParams(search).get("redirect")) ?? HOME_PATH);
  }
  if (desktop && !PUBLIC_SIGN_IN_PATHS.includes(pathname)) return redirect(LOGIN_PATH);
  return PAGE;
}

/** "/onboarding": only for an approved user without any account. */
export function onboardingGuardDecision(state: GuardState): GuardDecision {
  if (state.loading || profilePending(state) || accountsPending(state)) return LOADING;
  if (!state.user || !state.profile || !approved(state)) return redirect(LOGIN_PATH);
  if (state.hasAccountAccess || state.accounts.length > 0) return redirect(HOME_PATH);
  return PAGE;
}

/** Every workspace page. */
export function workspaceGuardDecision(state: GuardState): GuardDecision {
  if (state.loading || profilePending(state) || (state.profile && accountsPending(state))) return LOADING;
  if (!state.user) return redirect(LOGIN_PATH);
  if (!approved(state)) return redirect(LOGIN_PATH);
  if (!state.hasAccountAccess && state.accounts.length === 0) return redirect(ONBOARDING_PATH);
  if (!state.hasAccountAccess) return LOADING;
  return PAGE;
}
