import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";

const NOBODY: ReadonlySet<string> = new Set();

/** The account's presence channel; the backend lets only the account's members join it. */
export function accountPresenceTopic(accountId: string): string {
  return `account-presence:${accountId}`;
}

/** The part of a realtime channel that presence needs. */
export type PresenceChannel = {
  on(type: "presence", filter: { event: "sync" }, callback: () => void): PresenceChannel;
  subscribe(callback: (status: string) => void): unknown;
  track(payload: Record<string, unknown>): Promise<unknown>;
  presenceState(): Record<string, unknown>;
};

export type PresenceSource = {
  channel(topic: string, params: { config: { private: boolean; presence: { key: string } } }): PresenceChannel;
  removeChannel(channel: PresenceChannel): Promise<unknown>;
};

type Watch = {
  channel: PresenceChannel;
  online: ReadonlySet<string>;
  listeners: Set<(online: ReadonlySet<string>) => void>;
};

/**
 * One presence subscription per account for the whole page. The client
 * hands out one channel object per topic, and presence must stay on the
 * account's exact topic, so every board of the page (the overlay keeps
 * several alive) shares the same subscription; it is left with the last one.
 */
export function createPresenceWatches(source: PresenceSource) {
  const watches = new Map<string, Watch>();

  function open(topic: string, userId: string): Watch {
    const channel = source.channel(topic, { config: { private: true, presence: { key: userId } } });
    const watch: Watch = { channel, online: NOBODY, listeners: new Set() };
    channel
      .on("presence", { event: "sync" }, () => {
        watch.online = new Set(Object.keys(channel.presenceState()));
        for (const listener of watch.listeners) listener(watch.online);
      })
      .subscribe((status) => {
        if (status === "SUBSCRIBED") void channel.track({ online_at: new Date().toISOString() });
      });
    return watch;
  }

  return function watch(
    accountId: string,
    userId: string,
    listener: (online: ReadonlySet<string>) => void,
  ): () => void {
    const topic = accountPresenceTopic(accountId);
    const current = watches.get(topic) ?? open(topic, userId);
    watches.set(topic, current);
    current.listeners.add(listener);
    listener(current.online);
    return () => {
      current.listeners.delete(listener);
      if (current.listeners.size > 0) return;
      watches.delete(topic);
      void source.removeChannel(current.channel);
    };
  };
}

const watchPresence = createPresenceWatches(backendClient as unknown as PresenceSource);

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
    return watchPresence(accountId, userId, setOnline);
  }, [accountId, userId]);
  return online;
}
