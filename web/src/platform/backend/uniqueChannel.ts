/** Anything that hands out realtime channels by name, such as the backend client. */
export type ChannelSource<Channel> = { channel(name: string): Channel };

export function uniqueChannelName(base: string): string {
  return `${base}:${crypto.randomUUID()}`;
}

/**
 * A realtime channel of its own for one subscriber: two subscribers in one
 * page never share a channel object. The caller adds its listeners,
 * subscribes, and removes the channel when done.
 */
export function createUniqueChannel<Channel>(base: string, client: ChannelSource<Channel>): Channel {
  return client.channel(uniqueChannelName(base));
}
