import { describe, expect, it } from "vitest";
import { deferred } from "@/test/fakeShell";
import {
  createPreferencesStore,
  isPreferenceEnabled,
  type PreferenceRow,
  type PreferenceServices,
} from "./preferences";

const scope = { accountId: "a", userId: "u" };

function services(rows: PreferenceRow[] = []) {
  const saves: { row: PreferenceRow; done: ReturnType<typeof deferred<void>> }[] = [];
  const given: PreferenceServices = {
    load: async () => rows,
    save: (_, row) => {
      const done = deferred<void>();
      saves.push({ row, done });
      return done.promise;
    },
  };
  return { given, saves };
}

describe("notification preferences", () => {
  it.each([
    ["no row: on", [], true],
    ["a row that is off", [{ type: "chat", channel: "email", enabled: false }], false],
    ["a row of another channel", [{ type: "chat", channel: "in_app", enabled: false }], true],
  ])("%s", (_, rows, enabled) => {
    expect(isPreferenceEnabled(rows, "chat", "email")).toBe(enabled);
  });

  it("shows a change at once and keeps it once stored", async () => {
    const { given, saves } = services([{ type: "agent", channel: "in_app", enabled: true }]);
    const store = createPreferencesStore(scope, given);
    await store.load();
    const saving = store.setPreference("agent", "in_app", false);
    expect(store.isEnabled("agent", "in_app")).toBe(false);
    saves[0].done.resolve();
    await saving;
    expect(store.isEnabled("agent", "in_app")).toBe(false);
    expect(saves[0].row).toEqual({ type: "agent", channel: "in_app", enabled: false });
  });

  it("puts a refused change back with its message, unless a newer change of the switch came after", async () => {
    const { given, saves } = services();
    const store = createPreferencesStore(scope, given);
    await store.load();
    const first = store.setPreference("mention", "email", false);
    saves[0].done.reject(new Error(""));
    await first;
    expect(store.isEnabled("mention", "email")).toBe(true);
    expect(store.getState().error).toBe("Errore preferenze");

    const older = store.setPreference("mention", "email", false);
    const newer = store.setPreference("mention", "email", true);
    const other = store.setPreference("chat", "email", false);
    saves[1].done.reject(new Error("rete assente"));
    saves[2].done.resolve();
    saves[3].done.resolve();
    await Promise.all([older, newer, other]);
    expect(store.isEnabled("mention", "email")).toBe(true);
    expect(store.isEnabled("chat", "email")).toBe(false);
    expect(store.getState().error).toBeNull();
  });

  it("a failed read names its error and leaves every switch on", async () => {
    const store = createPreferencesStore(scope, {
      load: async () => {
        throw new Error("permesso negato");
      },
      save: async () => undefined,
    });
    await store.load();
    expect(store.getState()).toMatchObject({ loading: false, error: "permesso negato" });
    expect(store.isEnabled("agent", "in_app")).toBe(true);
  });
});
