import { randomUUID } from 'node:crypto';

// Resolves with the channel once subscribed; rejects with the status the
// client reported otherwise.
export function subscribe(channel) {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, error) => {
      if (status === 'SUBSCRIBED') resolve(channel);
      else reject(Object.assign(new Error(`${status}: ${error?.message ?? ''}`), { status }));
    });
  });
}

// Collects the payloads a listener receives; `until(n)` waits for n of them.
export function collector() {
  const items = [];
  const waiters = [];
  const push = (item) => {
    items.push(item);
    for (const waiter of [...waiters]) {
      if (items.length >= waiter.count) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(items);
      }
    }
  };
  const until = (count, ms = 5000) =>
    items.length >= count
      ? Promise.resolve(items)
      : new Promise((resolve, reject) => {
          const waiter = { count, resolve };
          waiters.push(waiter);
          setTimeout(() => reject(new Error(`expected ${count} messages, got ${items.length}`)), ms);
        });
  return { items, push, until };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A channel name as the app's channel factory makes it.
export const uniqueChannel = (base) => `${base}:${randomUUID()}`;
