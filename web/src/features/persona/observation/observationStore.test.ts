import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Alert } from "../updates/updates";
import { REALTIME_SETTLE_MS, sinceOf, type ObservationServices } from "./observationStore";
import { acquireObservation } from "./useOfficeObservation";

const scope = { accountId: "acc", userId: "me" };
const alert = (key: string): Alert => ({
  key,
  taskId: null,
  projectId: null,
  title: key,
  body: "",
  readAt: null,
  createdAt: "2026-12-10T08:00:00Z",
});

function fakeServices() {
  const changes = { alertsChanged: () => undefined, officeChanged: () => undefined } as {
    alertsChanged(): void;
    officeChanged(): void;
  };
  let snapshotGate: Promise<void> = Promise.resolve();
  const services = {
    snapshot: vi.fn(async () => {
      await snapshotGate;
      return { missions: [] };
    }),
    alerts: vi.fn(async () => [alert("blocked:t1")]),
    missionError: vi.fn(async () => null as string | null),
    watch: vi.fn((_scope, on: typeof changes) => {
      Object.assign(changes, on);
      return unwatch;
    }),
    acknowledge: vi.fn(async () => undefined),
    markBriefed: vi.fn(async () => undefined),
  };
  const unwatch = vi.fn();
  return {
    services: services as unknown as ObservationServices & typeof services,
    changes,
    unwatch,
    hold: () => {
      let open = () => undefined as void;
      snapshotGate = new Promise<void>((resolve) => (open = resolve));
      return open;
    },
  };
}

describe("the office observation", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("is one store per account and user, started once and stopped with its last user", async () => {
    const fake = fakeServices();
    const [first, releaseFirst] = acquireObservation(scope, fake.services);
    const [second, releaseSecond] = acquireObservation(scope, fake.services);
    expect(second).toBe(first);
    expect(fake.services.watch).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(first.getState().loading).toBe(false));
    expect(first.getState()).toMatchObject({ snapshot: { missions: [] }, error: null });
    expect(first.getState().alerts.map((item) => item.key)).toEqual(["blocked:t1"]);
    releaseFirst();
    releaseFirst();
    expect(fake.unwatch).not.toHaveBeenCalled();
    releaseSecond();
    expect(fake.unwatch).toHaveBeenCalledTimes(1);
    // a later user gets a new store
    const [third, releaseThird] = acquireObservation(scope, fake.services);
    expect(third).not.toBe(first);
    releaseThird();
  });

  it("joins refreshes that overlap and reads once after a burst of realtime changes", async () => {
    const fake = fakeServices();
    const open = fake.hold();
    const [store, release] = acquireObservation(scope, fake.services);
    const joined = store.refresh();
    expect(fake.services.snapshot).toHaveBeenCalledTimes(1);
    open();
    await joined;
    expect(fake.services.alerts).toHaveBeenCalledTimes(1);

    fake.changes.alertsChanged();
    await vi.advanceTimersByTimeAsync(REALTIME_SETTLE_MS - 100);
    fake.changes.alertsChanged();
    fake.changes.alertsChanged();
    await vi.advanceTimersByTimeAsync(REALTIME_SETTLE_MS - 100);
    expect(fake.services.alerts).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(fake.services.alerts).toHaveBeenCalledTimes(2);
    expect(fake.services.snapshot).toHaveBeenCalledTimes(1);

    fake.changes.officeChanged();
    await vi.advanceTimersByTimeAsync(REALTIME_SETTLE_MS);
    expect(fake.services.snapshot).toHaveBeenCalledTimes(2);
    release();
  });

  it("keeps the last data when a read fails, and marks an acknowledged alert read", async () => {
    const fake = fakeServices();
    const [store, release] = acquireObservation(scope, fake.services);
    await vi.waitFor(() => expect(store.getState().loading).toBe(false));
    fake.services.snapshot.mockRejectedValueOnce(new Error(""));
    await store.refresh();
    expect(store.getState()).toMatchObject({ snapshot: { missions: [] }, error: "Non riesco a osservare l’ufficio." });
    await store.refresh();
    expect(store.getState().error).toBeNull();

    await store.acknowledge("blocked:t1");
    expect(fake.services.acknowledge).toHaveBeenCalledWith(scope, "blocked:t1", expect.any(String));
    expect(store.getState().alerts[0].readAt).not.toBeNull();
    await store.markBriefed("2026-12-10T09:00:00Z");
    expect(store.getState().since).toBe("2026-12-10T09:00:00Z");
    release();
  });

  it.each([
    ["last briefed", { last_briefed_at: "b", last_seen_at: "s" }, "b"],
    ["else last seen", { last_briefed_at: null, last_seen_at: "s" }, "s"],
    ["else now", null, "now"],
  ])("the briefing counts from when the user was %s", (_case, row, since) => {
    expect(sinceOf(row, "now")).toBe(since);
  });
});
