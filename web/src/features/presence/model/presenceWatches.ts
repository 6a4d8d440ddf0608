import { isPersonStatus, type PersonStatus } from "./personStatus";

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

/** One person who has the application open: the status they chose and the office room they are in. */
export type PresentPerson = { status: PersonStatus; roomId: string | null };
export type PresentPeople = ReadonlyMap<string, PresentPerson>;

const NOBODY: PresentPeople = new Map();

/** What this page announces about its user on the channel; the office adds the room it seats them in. */
export type OwnPresence = { status: PersonStatus };

/**
 * The people of a presence state, keyed by user id. A person with several
 * pages open shows the state of the page that announced itself last;
 * a payload without a known status counts as plainly online.
 */
export function presentPeople(state: Record<string, unknown>): PresentPeople {
  const people = new Map<string, PresentPerson>();
  for (const [userId, metas] of Object.entries(state)) {
    const list = Array.isArray(metas) ? metas : [];
    const last = (list[list.length - 1] ?? {}) as Record<string, unknown>;
    people.set(userId, {
      status: isPersonStatus(last.status) ? last.status : "online",
      roomId: typeof last.room_id === "string" && last.room_id ? last.room_id : null,
    });
  }
  return people;
}

type Watch = {
  channel: PresenceChannel;
  subscribed: boolean;
  own: OwnPresence;
  people: PresentPeople;
  listeners: Set<(people: PresentPeople) => void>;
};

function track(watch: Watch): void {
  if (!watch.subscribed) return;
  void watch.channel.track({
    online_at: new Date().toISOString(),
    status: watch.own.status,
  });
}

/**
 * One presence subscription per account for the whole page. The client
 * hands out one channel object per topic, and presence must stay on the
 * account's exact topic, so every view of the page (the overlay keeps
 * several boards alive, the header searches the directory) shares the same
 * subscription; it is left with the last one.
 */
export function createPresenceWatches(source: PresenceSource) {
  const watches = new Map<string, Watch>();

  function open(topic: string, userId: string, own: OwnPresence): Watch {
    const channel = source.channel(topic, { config: { private: true, presence: { key: userId } } });
    const watch: Watch = { channel, subscribed: false, own, people: NOBODY, listeners: new Set() };
    channel
      .on("presence", { event: "sync" }, () => {
        watch.people = presentPeople(channel.presenceState());
        for (const listener of watch.listeners) listener(watch.people);
      })
      .subscribe((status) => {
        if (status !== "SUBSCRIBED") return;
        watch.subscribed = true;
        track(watch);
      });
    return watch;
  }

  function watch(
    accountId: string,
    userId: string,
    own: OwnPresence,
    listener: (people: PresentPeople) => void,
  ): () => void {
    const topic = accountPresenceTopic(accountId);
    const current = watches.get(topic) ?? open(topic, userId, own);
    watches.set(topic, current);
    current.listeners.add(listener);
    listener(current.people);
    return () => {
      current.listeners.delete(listener);
      if (current.listeners.size > 0) return;
      watches.delete(topic);
      void source.removeChannel(current.channel);
    };
  }

  /** Announces a new status of this page's user on the account's channel, when it is watched. */
  function announce(accountId: string, own: OwnPresence): void {
    const current = watches.get(accountPresenceTopic(accountId));
    if (!current || current.own.status === own.status) return;
    current.own = own;
    track(current);
  }

  return { watch, announce };
}
