import { beforeEach, describe, expect, it, vi } from "vitest";
import { CONFLICT_TEXT, deferred, FakeNativeStore, installFakeShell, recordStorageEvents } from "@/test/fakeShell";

type StoreModule = typeof import("./persistentStore");

// Each window has its own client; a fresh module stands for a fresh window.
async function freshClient(): Promise<StoreModule> {
  vi.resetModules();
  return import("./persistentStore");
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("persistent store client in the desktop application", () => {
  let client: StoreModule;
  beforeEach(async () => {
    client = await freshClient();
  });

  it("refuses reads and writes before the mirror is loaded", () => {
    installFakeShell();
    expect(() => client.persistentStore.getItem("a")).toThrow("SQLite storage has not been initialized");
    expect(() => client.persistentStore.setItem("a", "1")).toThrow("SQLite storage has not been initialized");
    expect(() =>
      client.updateStoredJson(
        "a",
        (raw) => raw,
        (v) => v,
      ),
    ).toThrow("SQLite storage has not been initialized");
  });

  it("replays changes that arrive during the load in revision order, dropping those the snapshot holds", async () => {
    const fake = installFakeShell();
    fake.store.entries.set("theme", "dark");
    fake.store.revision = 10;
    const snapshot = deferred<unknown>();
    fake.handle("persistent_storage_load", () => snapshot.promise);
    const events = recordStorageEvents();

    const loading = client.loadPersistentStore();
    await flush();
    fake.deliver("persistent-storage-changed", { key: "theme", value: "light", revision: 9 });
    fake.deliver("persistent-storage-changed", { key: "draft", value: "hello", revision: 11 });
    fake.deliver("persistent-storage-changed", { key: "draft", value: "hello again", revision: 12 });
    snapshot.resolve({ entries: { theme: "dark" }, revision: 10 });
    await loading;

    expect(client.persistentStore.getItem("theme")).toBe("dark");
    expect(client.persistentStore.getItem("draft")).toBe("hello again");
    expect(events).toEqual([]);

    // After loading, an older change of a key never overrides a newer one.
    fake.deliver("persistent-storage-changed", { key: "draft", value: "stale", revision: 11 });
    fake.deliver("persistent-storage-changed", { key: "draft", value: null, revision: 13 });
    expect(client.persistentStore.getItem("draft")).toBeNull();
    expect(events).toEqual([{ key: "draft", newValue: null }]);
  });

  it("fails the load when the snapshot cannot be read, and can be retried", async () => {
    const fake = installFakeShell();
    fake.handle("persistent_storage_load", () => {
      throw "disk I/O error";
    });
    await expect(client.loadPersistentStore()).rejects.toThrow("disk I/O error");
    expect(fake.listenerCount("persistent-storage-changed")).toBe(0);
    fake.handle("persistent_storage_load", () => fake.store.load());
    await client.loadPersistentStore();
    expect(client.persistentStore.getItem("x")).toBeNull();
  });

  it("sends quick writes in call order, shows the latest at once and announces each settled write", async () => {
    const fake = installFakeShell();
    await client.loadPersistentStore();
    const events = recordStorageEvents();

    const writes = ["one", "two", "three"].map((value) => client.persistentStore.setItem("note", value));
    expect(client.persistentStore.getItem("note")).toBe("three");
    await Promise.all(writes);

    const sent = fake.calls
      .filter((call) => call.command === "persistent_storage_write")
      .map((call) => call.args.value);
    expect(sent).toEqual(["one", "two", "three"]);
    expect(events).toEqual([
      { key: "note", newValue: "three" },
      { key: "note", newValue: "three" },
      { key: "note", newValue: "three" },
    ]);
    expect(client.persistentStore.getItem("note")).toBe("three");
  });

  it("restores and announces the stored value after a failed write, and reports the failure", async () => {
    const fake = installFakeShell();
    fake.store.entries.set("note", "kept");
    await client.loadPersistentStore();
    fake.handle("persistent_storage_write", () => {
      throw "database or disk is full";
    });
    const events = recordStorageEvents();
    const errors: unknown[] = [];
    window.addEventListener(client.PERSISTENT_STORAGE_ERROR_EVENT, (event) =>
      errors.push((event as CustomEvent).detail),
    );

    const write = client.persistentStore.setItem("note", "lost");
    expect(client.persistentStore.getItem("note")).toBe("lost");
    await expect(write).rejects.toThrow("database or disk is full");

    expect(client.persistentStore.getItem("note")).toBe("kept");
    expect(events).toEqual([{ key: "note", newValue: "kept" }]);
    expect(errors).toEqual(["database or disk is full"]);

    // The queue goes on after a failure.
    fake.handle("persistent_storage_write", (args) => fake.store.write(String(args.key), args.value as string));
    await client.persistentStore.setItem("note", "saved");
    expect(fake.store.read("note")).toBe("saved");
  });

  it("holds back another window's change of a key with a pending local write", async () => {
    const fake = installFakeShell();
    await client.loadPersistentStore();
    const answer = deferred<unknown>();
    fake.handle("persistent_storage_write", () => answer.promise);
    const events = recordStorageEvents();

    const write = client.persistentStore.setItem("note", "mine");
    await flush();
    fake.deliver("persistent-storage-changed", { key: "note", value: "theirs", revision: 1 });
    expect(client.persistentStore.getItem("note")).toBe("mine");
    expect(events).toEqual([]);

    answer.resolve({ key: "note", value: "mine", revision: 2 });
    await write;
    expect(events).toEqual([{ key: "note", newValue: "mine" }]);
  });

  it("applies a write once whether its event or its answer comes first", async () => {
    const fake = installFakeShell();
    await client.loadPersistentStore();
    await client.persistentStore.setItem("a", "1");
    const events = recordStorageEvents();
    // The native side sends the event before the answer; replaying it later changes nothing.
    fake.deliver("persistent-storage-changed", { key: "a", value: "1", revision: 1 });
    expect(events).toEqual([]);
  });

  it("writes nothing when an update returns the value it was given", async () => {
    const fake = installFakeShell();
    fake.store.entries.set("doc", JSON.stringify({ n: 1 }));
    await client.loadPersistentStore();
    const result = await client.updateStoredJson(
      "doc",
      (raw) => JSON.parse(raw ?? "null"),
      (current) => current,
    );
    expect(result).toEqual({ n: 1 });
    expect(fake.calls.some((call) => call.command === "persistent_storage_compare_write")).toBe(false);
  });

  it("rejects an update with the conflict text when another window wrote the key in between", async () => {
    const fake = installFakeShell();
    fake.store.entries.set("doc", JSON.stringify({ n: 1 }));
    await client.loadPersistentStore();
    const parse = (raw: string | null) => JSON.parse(raw ?? "null") as { n: number };

    const update = client.updateStoredJson("doc", parse, async (current) => {
      fake.store.write("doc", JSON.stringify({ n: 5 }));
      return { n: current.n + 1 };
    });
    const failure = await update.catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(CONFLICT_TEXT);
    expect(client.isStoreConflict(failure)).toBe(true);
    expect(client.isStoreConflict(new Error(CONFLICT_TEXT))).toBe(false);
    expect(fake.store.read("doc")).toBe(JSON.stringify({ n: 5 }));

    const retried = await client.updateStoredJson("doc", parse, (current) => ({ n: current.n + 1 }));
    expect(retried).toEqual({ n: 6 });
    expect(client.persistentStore.getItem("doc")).toBe(JSON.stringify({ n: 6 }));
  });

  it("starts an update only after the writes queued before it, and chains updates of one key", async () => {
    const fake = installFakeShell();
    await client.loadPersistentStore();
    const parse = (raw: string | null) => Number(raw ?? "0");
    void client.persistentStore.setItem("count", "10");
    const first = client.updateStoredJson("count", parse, (n) => n + 1);
    const second = client.updateStoredJson("count", parse, (n) => n + 1);
    expect(await first).toBe(11);
    expect(await second).toBe(12);
    expect(fake.store.read("count")).toBe("12");
  });

  it("applies a re-read key only when nothing changed meanwhile", async () => {
    const fake = installFakeShell();
    await client.loadPersistentStore();
    const events = recordStorageEvents();

    fake.store.entries.set("runtime", "[1]"); // changed natively without an event reaching this window
    client.refreshStoredKey("runtime");
    await flush();
    expect(client.persistentStore.getItem("runtime")).toBe("[1]");
    expect(events).toEqual([{ key: "runtime", newValue: "[1]" }]);

    const answer = deferred<unknown>();
    fake.handle("persistent_storage_read", () => answer.promise);
    client.refreshStoredKey("runtime");
    fake.deliver("persistent-storage-changed", { key: "other", value: "x", revision: 1 });
    answer.resolve("[2]");
    await flush();
    expect(client.persistentStore.getItem("runtime")).toBe("[1]");
  });
});

describe("persistent store client in a browser", () => {
  let client: StoreModule;
  beforeEach(async () => {
    client = await freshClient();
  });

  it("reads and writes localStorage directly", async () => {
    await client.loadPersistentStore();
    await client.persistentStore.setItem("k", "v");
    expect(window.localStorage.getItem("k")).toBe("v");
    expect(client.persistentStore.getItem("k")).toBe("v");
    await client.persistentStore.removeItem("k");
    expect(client.persistentStore.getItem("k")).toBeNull();
  });

  it("updates a JSON value and announces it, reporting a refused write with its cause", async () => {
    const events = recordStorageEvents();
    const next = await client.updateStoredJson(
      "list",
      (raw) => JSON.parse(raw ?? "[]") as number[],
      (list) => [...list, 1],
    );
    expect(next).toEqual([1]);
    expect(events).toEqual([{ key: "list", newValue: "[1]" }]);

    const quota = new DOMException("quota", "QuotaExceededError");
    vi.spyOn(window.localStorage, "setItem").mockImplementation(() => {
      throw quota;
    });
    const failed = client.updateStoredJson(
      "list",
      (raw) => JSON.parse(raw ?? "[]") as number[],
      (list) => [...list, 2],
    );
    await expect(failed).rejects.toMatchObject({
      message: "Salvataggio non riuscito. Verifica lo spazio disponibile nel browser.",
      cause: quota,
    });
  });
});

describe("the fake native store used here", () => {
  it("keeps compare-and-write byte exact", () => {
    const store = new FakeNativeStore();
    expect(() => store.compareWrite("k", "", "v")).toThrow();
    store.compareWrite("k", null, "v");
    expect(() => store.compareWrite("k", "V", "w")).toThrow();
  });
});
