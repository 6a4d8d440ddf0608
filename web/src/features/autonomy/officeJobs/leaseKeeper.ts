// Keeps an office job's lease: a check every 5 s, never two at once.
import { translate } from "@/platform/i18n/translator";

export const OFFICE_LEASE_CHECK_MS = 5_000;

export type LeaseKeeper = { signal: AbortSignal; lost(): boolean; stop(): Promise<void> };

/** `check` answers whether the lease still holds; false or a failure aborts the keeper's signal. */
export function createLeaseKeeper(check: () => Promise<boolean>, periodMs = OFFICE_LEASE_CHECK_MS): LeaseKeeper {
  const controller = new AbortController();
  let lost = false;
  let pending: Promise<void> | null = null;
  const run = () => {
    if (pending || controller.signal.aborted) return;
    pending = check()
      .then((active) => {
        if (active || controller.signal.aborted) return;
        lost = true;
        controller.abort(new Error(translate("autonomy.jobNoLongerActive")));
      })
      .catch((failure: unknown) => {
        if (!controller.signal.aborted) controller.abort(failure);
      })
      .finally(() => {
        pending = null;
      });
  };
  const timer = setInterval(run, periodMs);
  return {
    signal: controller.signal,
    lost: () => lost,
    async stop() {
      clearInterval(timer);
      await pending;
    },
  };
}
