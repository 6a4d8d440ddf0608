// What one member of a group room should be received, kept true by retries:
// a change of the wanted tracks starts a run, a failed run is tried again
// after 1, 2 and 4 seconds, and the fourth failure marks the member failed
// until the next sync (a roster refresh) tries again. Tracks the SFU does not
// have yet ("peer_unavailable") are retried the same way and then every 4
// seconds for as long as they are wanted, leaving the member connecting
// without an error: on a busy machine a member's media may reach the SFU well
// after the roster names it, and no row change tells of that.
export type SubscriptionStatus = "idle" | "connecting" | "connected" | "failed";

export interface MemberWanted {
  sessionId: string | null;
  trackNames: readonly string[];
  sourceMids: Record<string, string>;
}

export interface MemberSubscriptionOptions {
  subscribe: (trackNames: readonly string[], sourceMids: Record<string, string>) => Promise<boolean>;
  drop: () => Promise<void>;
  onStatus: (status: SubscriptionStatus) => void;
  onFailed: () => void;
  retryDelaysMs?: readonly number[];
}

const RETRY_DELAYS_MS = [1_000, 2_000, 4_000];
const INCOMPLETE = "sfu-subscription-incomplete";

function keyOf(wanted: MemberWanted): string {
  if (!wanted.sessionId) return "";
  const names = [...wanted.trackNames].sort().map((name) => `${name}=${wanted.sourceMids[name] ?? ""}`);
  return `${wanted.sessionId}|${names.join(",")}`;
}

export class MemberSubscription {
  private wanted: MemberWanted = { sessionId: null, trackNames: [], sourceMids: {} };
  private key = "";
  private appliedKey: string | null = null;
  private attempts = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private running = false;
  private rerun = false;
  private disposed = false;
  status: SubscriptionStatus = "idle";

  constructor(private readonly options: MemberSubscriptionOptions) {}

  sync(wanted: MemberWanted): void {
    if (this.disposed) return;
    const key = keyOf(wanted);
    if (key === this.key && this.status !== "failed") return;
    this.wanted = wanted;
    this.key = key;
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.attempts = 0;
    this.setStatus(key ? "connecting" : "idle");
    void this.run();
  }

  private setStatus(status: SubscriptionStatus): void {
    if (this.status === status) return;
    this.status = status;
    this.options.onStatus(status);
  }

  private async run(): Promise<void> {
    if (this.disposed || this.retryTimer) return;
    if (this.running) {
      this.rerun = true;
      return;
    }
    this.running = true;
    const key = this.key;
    const { trackNames, sourceMids } = this.wanted;
    try {
      if (this.appliedKey !== null && this.appliedKey !== key) await this.options.drop();
      this.appliedKey = key;
      if (key) {
        const complete = await this.options.subscribe(trackNames, sourceMids);
        if (!complete) throw new Error(INCOMPLETE);
      }
      if (key === this.key) this.setStatus(key ? "connected" : "idle");
    } catch (failure) {
      const incomplete = (failure as Error).message === INCOMPLETE;
      if (!this.disposed && key === this.key) this.retry(incomplete);
    } finally {
      this.running = false;
      if (this.rerun && !this.disposed) {
        this.rerun = false;
        void this.run();
      }
    }
  }

  private retry(incomplete: boolean): void {
    const delays = this.options.retryDelaysMs ?? RETRY_DELAYS_MS;
    if (this.attempts >= delays.length && !incomplete) {
      this.setStatus("failed");
      this.options.onFailed();
      return;
    }
    const delay = delays[Math.min(this.attempts, delays.length - 1)];
    this.attempts += 1;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.run();
    }, delay);
  }

  dispose(): void {
    this.disposed = true;
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }
}
