// Publishes this page's presence payload on the account's presence channel:
// only while connected, one publish at a time, only when something changed,
// and at most five times in any 31 seconds.

export const PUBLISH_LIMIT = 5;
export const PUBLISH_WINDOW_MS = 31_000;
const RETRY_MS = 1_000;

export type PresencePayload = { user_id: string; session_id: string; in_call: boolean; can_call: boolean };

export type PublisherOptions = {
  track: (payload: PresencePayload) => Promise<unknown>;
  payload: (inCall: boolean) => PresencePayload;
  onError?: (message: string) => void;
  now?: () => number;
};

export function createPresencePublisher({ track, payload, onError, now = Date.now }: PublisherOptions) {
  let connected = false;
  let inCall = false;
  let refreshCount = 0;
  let published: { inCall: boolean; refresh: number } | null = null;
  let running = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const history: number[] = [];

  const schedule = (delay: number) => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void pump();
    }, delay);
  };

  async function pump(): Promise<void> {
    if (stopped || running || !connected) return;
    if (published && published.inCall === inCall && published.refresh === refreshCount) return;
    const current = now();
    while (history.length > 0 && current - history[0] >= PUBLISH_WINDOW_MS + 1) history.shift();
    if (history.length >= PUBLISH_LIMIT) {
      schedule(history[0] + PUBLISH_WINDOW_MS + 1 - current);
      return;
    }
    running = true;
    const sent = { inCall, refresh: refreshCount };
    history.push(current);
    try {
      const answer = await track(payload(sent.inCall));
      if (answer !== "ok") throw new Error(`presence publish failed: ${String(answer)}`);
      published = sent;
    } catch (failure) {
      onError?.(failure instanceof Error ? failure.message : String(failure));
      running = false;
      if (connected) schedule(RETRY_MS);
      return;
    }
    running = false;
    void pump();
  }

  return {
    setConnected(value: boolean) {
      connected = value;
      if (value) {
        published = null;
        void pump();
      }
    },
    setInCall(value: boolean) {
      inCall = value;
      void pump();
    },
    refresh() {
      refreshCount += 1;
      void pump();
    },
    stop() {
      stopped = true;
      if (timer) clearTimeout(timer);
    },
  };
}

export type PresencePublisher = ReturnType<typeof createPresencePublisher>;

/** A user who stops being present stays listed for this long. */
export const PRESENCE_GRACE_MS = 8_000;

/**
 * The present users with a grace period: `update` takes the users present
 * now and answers the list to show, those who left within the grace
 * included, and the time of the next change due to the grace (or null).
 */
export function createGraceList(now: () => number = Date.now) {
  const leftAt = new Map<string, number>();
  let previous = new Set<string>();
  return {
    update(present: readonly string[]): { list: string[]; nextChangeIn: number | null } {
      const current = new Set(present);
      const time = now();
      for (const id of previous) if (!current.has(id) && !leftAt.has(id)) leftAt.set(id, time);
      for (const id of current) leftAt.delete(id);
      for (const [id, at] of leftAt) if (time - at >= PRESENCE_GRACE_MS) leftAt.delete(id);
      previous = current;
      const list = [...new Set([...current, ...leftAt.keys()])].sort();
      const pending = [...leftAt.values()].map((at) => at + PRESENCE_GRACE_MS - time);
      return { list, nextChangeIn: pending.length > 0 ? Math.max(0, Math.min(...pending)) : null };
    },
  };
}
