import { describe, expect, it, vi } from "vitest";
import { createOperationRunner } from "./useOfficeManager";

describe("the management operation runner", () => {
  it("runs one operation at a time, reloads after each and keeps a failure's message", async () => {
    const states: Array<{ busy: boolean; error: string | null }> = [];
    const reload = vi.fn(async () => {});
    const run = createOperationRunner(reload, (state) => states.push(state));
    let release!: () => void;
    const done = vi.fn();
    const first = run(() => new Promise<void>((resolve) => (release = resolve)), done);
    await expect(run(async () => {})).resolves.toBe(false);
    release();
    await expect(first).resolves.toBe(true);
    expect(done).toHaveBeenCalledTimes(1);
    await expect(
      run(async () => {
        throw new Error("Non hai i permessi per questa operazione dell'ufficio.");
      }, done),
    ).resolves.toBe(false);
    expect(done).toHaveBeenCalledTimes(1);
    expect(reload).toHaveBeenCalledTimes(2);
    expect(states.at(-1)).toEqual({ busy: false, error: "Non hai i permessi per questa operazione dell'ufficio." });
  });
});
