// Waiting in the tests for what another program writes in its own time.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";

/** Reads until `check` holds of the value read; fails with `label` and the last value after the time-out. */
export async function eventually(read, check, label, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  let value;
  while (Date.now() < deadline) {
    value = await read();
    if (check(value)) return value;
    await sleep(200);
  }
  assert.fail(`${label}: ${JSON.stringify(value)}`);
}
