import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";

const NOBODY: ReadonlySet<string> = new Set();

/** The account's presence channel; the backend lets only the account's members join it. */
export function accountPresenceTopic(accountId: string): string {
  return `account-presence:${accountId}`;
}

/**
 * The ids of the account's people who have the application open, this
 * user included while this page is: everyone tracks themself on the
 * account's presence channel under their user id.
 */
export function useAccountPresence(accountId: string | null, userId: string | null): ReadonlySet<string> {
  const [online, setOnline] = useState<ReadonlySet<string>>(NOBODY);
  useEffect(() => {
    setOnline(NOBODY);
    if (!accountId || !userId) return;
    const channel = backendClient.channel(accountPresenceTopic(accountId), {
      config: { private: true, presence: { key: userId } },
    });
    channel
      .on("presence", { event: "sync" }, () => setOnline(new Set(Object.keys(channel.presenceState()))))
      .subscribe((status) => {
        if (status === "SUBSCRIBED") void channel.track({ online_at: new Date().toISOString() });
      });
    return () => {
      void backendClient.removeChannel(channel);
    };
  }, [accountId, userId]);
  return online;
}
