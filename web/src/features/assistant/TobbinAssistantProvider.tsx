import { createContext, useContext, useEffect, type ReactNode } from "react";
import { useAuth } from "@/features/auth";
import { relayAutonomyWakes, useAutonomyScheduler, useOfficeJobTicker } from "@/features/autonomy";

export type TobbinAssistant = {
  /** The error the persona panel shows as its mission error: the background loop's, else the scheduler's. */
  missionError: string | null;
};

const TobbinAssistantContext = createContext<TobbinAssistant>({ missionError: null });

/** The persona assistant's state for the components of the window it wraps. */
export function useTobbinAssistant(): TobbinAssistant {
  return useContext(TobbinAssistantContext);
}

/**
 * Wraps a window's workspace for the signed-in user's current account: it
 * keeps this computer's autonomy scheduler and the persona's background loop
 * running for that account and user while mounted, and relays the scheduler's
 * wake events between this window and the account's other windows. Without an account it
 * renders its children only.
 */
export function TobbinAssistantProvider({ children }: { children: ReactNode }) {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  if (!accountId || !userId) return <>{children}</>;
  return (
    <AssistantForAccount key={`${accountId}:${userId}`} accountId={accountId} userId={userId}>
      {children}
    </AssistantForAccount>
  );
}

function AssistantForAccount({
  accountId,
  userId,
  children,
}: {
  accountId: string;
  userId: string;
  children: ReactNode;
}) {
  useEffect(() => relayAutonomyWakes(accountId), [accountId]);
  const schedulerError = useAutonomyScheduler(accountId, userId);
  const learningError = useOfficeJobTicker(accountId);
  const value = { missionError: learningError ?? schedulerError };
  return <TobbinAssistantContext.Provider value={value}>{children}</TobbinAssistantContext.Provider>;
}
