import type { Session, User } from "@supabase/supabase-js";
import type { MyAccount } from "../api";

export type ProfileStatus = "pending" | "approved" | "suspended";

/** The signed-in user's `profiles` row. */
export interface Profile {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
  description: string | null;
  locale: string | null;
  status: ProfileStatus | string;
  current_account_id: string | null;
  [column: string]: unknown;
}

/** The user as the context knows it: from the session, or from the offline snapshot. */
export type AuthUser = Pick<User, "id"> & { email?: string | null } & Partial<Omit<User, "id" | "email">>;

export type ProfileChanges = {
  fullName?: string | null;
  description?: string | null;
  avatar?: string | null;
  locale?: string | null;
};

export interface AuthContextValue {
  session: Session | null;
  user: AuthUser | null;
  profile: Profile | null;
  accounts: MyAccount[];
  currentAccount: MyAccount | null;
  loading: boolean;
  accountsLoading: boolean;
  error: string | null;
  isAccountOwner: boolean;
  hasAccountAccess: boolean;
  isApproved: boolean;
  login(email: string, password: string): Promise<void>;
  logout(): Promise<void>;
  updateProfile(changes: ProfileChanges): Promise<void>;
  requestPasswordReset(email: string): Promise<void>;
  updatePassword(password: string): Promise<void>;
  refreshProfile(): Promise<void>;
  loadAccounts(options?: { silent?: boolean }): Promise<MyAccount[]>;
  switchAccount(accountId: string): Promise<void>;
  createAccount(name: string): Promise<MyAccount>;
  acceptInvite(token: string): Promise<MyAccount>;
}
