/** What the server says on a channel's "system" event. */
export type SystemNotice = { extension?: unknown; status?: unknown; message?: unknown };

/** A realtime channel as far as catching up on missed changes needs it. */
export type CatchingUpChannel<Channel> = {
  on(type: "system", filter: Record<string, never>, callback: (notice: SystemNotice) => void): Channel;
  subscribe(callback: (status: string) => void): unknown;
};

/**
 * The server's notice that row changes of a channel may have been missed and
 * what it shows must be read again: its change stream was cut (the database
 * restarted), or this page read too slowly and changes were dropped.
 */
export function isReloadNotice(notice: SystemNotice): boolean {
  return notice.extension === "postgres_changes" && notice.status === "error";
}

/**
 * Subscribes a channel that keeps something up to date from row changes, and
 * calls `reload` whenever changes may have gone missing: on the server's
 * reload notice and on every join after the first (the socket was away, and
 * rows changed meanwhile come with no event). `onStatus` hears every status.
 */
export function subscribeCatchingUp<Channel extends CatchingUpChannel<Channel>>(
  channel: Channel,
  reload: () => void,
  onStatus?: (status: string) => void,
): Channel {
  let joined = false;
  channel.on("system", {}, (notice) => {
    if (isReloadNotice(notice)) reload();
  });
  channel.subscribe((status) => {
    if (status === "SUBSCRIBED") {
      if (joined) reload();
      joined = true;
    }
    onStatus?.(status);
  });
  return channel;
}

/**
 * Subscribes as `subscribeCatchingUp` does, for a channel kept for as long as
 * its owner lives, which reads nothing before it joins: a join that fails or a
 * cut is the realtime client's to mend (it joins again by itself), so the
 * channel must not be removed then, and `reload` also hears the first join
 * (rows changed while the channel was joining come with no event, and on a
 * busy machine a join may take seconds). `onStatus` hears every status.
 */
export function followCatchingUp<Channel extends CatchingUpChannel<Channel>>(
  channel: Channel,
  reload: () => void,
  onStatus?: (status: string) => void,
): Channel {
  let joined = false;
  return subscribeCatchingUp(channel, reload, (status) => {
    onStatus?.(status);
    if (status === "SUBSCRIBED" && !joined) {
      joined = true;
      reload();
    }
  });
}
