// Loads that coalesce and retry: a load asked for while one runs marks it to
// go again instead of starting a second; network failures are tried three
// times in all, 40 ms and then 80 ms apart.
import { isNetworkError } from "@/platform/backend";

export const NETWORK_RETRIES = 2;
export const RETRY_STEP_MS = 40;

const wait = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

/** The fetch's value, with network failures retried after 40 ms and 80 ms. */
export async function withNetworkRetries<T>(
  fetch: () => Promise<T>,
  isNetwork: (error: unknown) => boolean = isNetworkError,
): Promise<T> {
  for (let failures = 0; ;) {
    try {
      return await fetch();
    } catch (failure) {
      failures += 1;
      if (!isNetwork(failure) || failures > NETWORK_RETRIES) throw failure;
      await wait(RETRY_STEP_MS * failures);
    }
  }
}

/**
 * A load that runs one pass at a time: asking again while a pass runs
 * returns the running promise and marks it to make exactly one more pass.
 * `cancel` drops every result still to come.
 */
export function createCoalescingLoad(pass: (isCurrent: () => boolean) => Promise<void>) {
  let running: Promise<void> | null = null;
  let again = false;
  let generation = 0;

  function load(): Promise<void> {
    if (running) {
      again = true;
      return running;
    }
    const mine = generation;
    const isCurrent = () => mine === generation;
    running = (async () => {
      try {
        do {
          again = false;
          await pass(isCurrent);
        } while (again && isCurrent());
      } finally {
        running = null;
      }
    })();
    return running;
  }

  return {
    load,
    cancel() {
      generation += 1;
      again = false;
    },
  };
}
