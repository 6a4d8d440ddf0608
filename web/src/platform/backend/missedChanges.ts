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

const JOIN_FAILURES = new Set(["CHANNEL_ERROR", "TIMED_OUT", "CLOSED"]);

/**
 * Subscribes as `subscribeCatchingUp` does, for a channel kept for as long as
 * its owner lives: a join that fails or a cut is the realtime client's to
 * mend (it joins again by itself), so the channel must not be removed then.
 * `reload` also hears the first join when a failed attempt came before it.
 * `onStatus` hears every status.
 */
export function followCatchingUp<Channel extends CatchingUpChannel<Channel>>(
  channel: Channel,
  reload: () => void,
  onStatus?: (status: string) => void,
): Channel {
  let joined = false;
  let failed = false;
  return subscribeCatchingUp(channel, reload, (status) => {
    onStatus?.(status);
    if (status === "SUBSCRIBED") {
      if (!joined && failed) reload();
      joined = true;
    } else if (JOIN_FAILURES.has(status)) {
      failed = true;
    }
  });
}
