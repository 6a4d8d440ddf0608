import { describe, expect, it, vi } from "vitest";
import { OfficeRpcError } from "@/platform/backend";
import { createCoalescingLoad, withNetworkRetries } from "./retryingLoader";
import { createRoomSession, roomMessages, roomSessionStorageKey, type Rpc } from "./roomSession";

function memoryStorage() {
  const values = new Map<string, string>();
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
}

const EMPTY = { session: null, participants: [], messages: [] };

function setup(answers: Partial<Record<string, (args: Record<string, unknown>) => unknown>> = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const rpc: Rpc = async (name, args) => {
    calls.push([name, args]);
    const answer = answers[name];
    return answer ? answer(args) : name === "office_touch_room_session" ? true : EMPTY;
  };
  const storage = memoryStorage();
  let ids = 0;
  const session = createRoomSession({ rpc, storage, scope: "acc:me", onChange: () => {}, newId: () => `s${++ids}` });
  return { session, calls, storage, names: () => calls.map(([name]) => name) };
}

describe("room sessions", () => {
  it("makes one session for two enters of the same room and stores it for this tab", async () => {
    const { session, names, storage } = setup();
    session.setRoom("r1", false);
    const first = session.enter();
    const second = session.enter();
    expect(second).toBe(first);
    await expect(first).resolves.toBe(true);
    expect(names().filter((name) => name === "office_enter_room")).toHaveLength(1);
    expect(JSON.parse(storage.getItem(roomSessionStorageKey("acc:me"))!)).toEqual({ id: "s1", roomId: "r1" });
    expect(session.sessionIdInRoom()).toBe("s1");
    await expect(session.enter()).resolves.toBe(true);
  });

  it("leaves a session at once when the user left while the server was entering it", async () => {
    let reply!: () => void;
    const { session, calls } = setup({ office_enter_room: () => new Promise<void>((resolve) => (reply = resolve)) });
    session.setRoom("r1", false);
    const entered = session.enter();
    await vi.waitFor(() => expect(reply).toBeTypeOf("function"));
    session.leave();
    reply();
    await expect(entered).resolves.toBe(false);
    expect(calls.at(-1)).toEqual(["office_leave_room", { p_session_id: "s1" }]);
    expect(session.state.session).toBeNull();
  });

  it("drops a session the server closed, with the notice, and resumes only this scope's stored one", async () => {
    const { session, storage } = setup({ office_touch_room_session: () => false });
    storage.setItem(roomSessionStorageKey("acc:someone-else"), JSON.stringify({ id: "theirs", roomId: "r1" }));
    storage.setItem(roomSessionStorageKey("acc:me"), JSON.stringify({ id: "mine", roomId: "r1" }));
    const resumed = createRoomSession({
      rpc: async (name) => (name === "office_touch_room_session" ? false : EMPTY),
      storage,
      scope: "acc:me",
      onChange: () => {},
    });
    expect(resumed.state.session).toEqual({ id: "mine", roomId: "r1" });
    resumed.setRoom("r1", false);
    await resumed.refresh();
    expect(resumed.state.session).toBeNull();
    expect(resumed.state.error).toBe("La sessione è stata chiusa o il tuo accesso è stato revocato.");
    expect(storage.getItem(roomSessionStorageKey("acc:me"))).toBeNull();
    expect(storage.getItem(roomSessionStorageKey("acc:someone-else"))).not.toBeNull();
    void session;
  });

  it("leaves on an access denial for the session's room and reports a refused enter", async () => {
    const denied = new OfficeRpcError("permesso negato", "42501");
    const { session } = setup({
      office_get_room_collaboration: () => {
        throw denied;
      },
    });
    session.setRoom("r1", false);
    await session.enter();
    await session.refresh();
    expect(session.state.session).toBeNull();
    expect(session.state.error).toBe("permesso negato");

    const refused = setup({
      office_enter_room: () => {
        throw new OfficeRpcError("La stanza è archiviata.", "OF103");
      },
    }).session;
    refused.setRoom("r1", false);
    await expect(refused.enter()).resolves.toBe(false);
    expect(refused.state.error).toBe("La stanza è archiviata.");
    refused.setRoom("r2", true);
    await expect(refused.enter()).resolves.toBe(false);
  });

  it("pages back through older messages, merged by id and oldest first, until a short page", async () => {
    const page = (from: number, count: number) =>
      Array.from({ length: count }, (_, i) => ({
        id: `m${from + i}`,
        sender_name: "Ada",
        body: String(from + i),
        created_at: "2026-01-01T10:00:00Z",
      }));
    const { session, calls } = setup({
      office_get_room_collaboration: (args) =>
        args.p_before === null
          ? { ...EMPTY, messages: page(200, 100) }
          : args.p_before === "m200"
            ? { ...EMPTY, messages: page(100, 100) }
            : { ...EMPTY, messages: [...page(40, 60), ...page(100, 1)] },
    });
    session.setRoom("r1", false);
    await vi.waitFor(() => expect(session.state.snapshot?.messages).toHaveLength(100));
    expect(session.state.hasOlder).toBe(true);
    await expect(session.loadOlder()).resolves.toBe(true);
    expect(session.state.hasOlder).toBe(true);
    await session.loadOlder();
    expect(calls.filter(([name]) => name === "office_get_room_collaboration").map(([, a]) => a.p_before)).toEqual([
      null,
      "m200",
      "m100",
    ]);
    const messages = roomMessages(session.state);
    expect(messages).toHaveLength(260);
    expect([messages[0].id, messages[59].id, messages[60].id, messages[259].id]).toEqual([
      "m40",
      "m99",
      "m100",
      "m299",
    ]);
    expect(session.state.hasOlder).toBe(false);
    await session.refresh();
    expect(session.state.hasOlder).toBe(false);
    session.setRoom("r2", false);
    expect(session.state.older).toEqual([]);
  });
});

describe("structure loads", () => {
  it("retries a network failure after 40 and 80 ms, three attempts in all", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    });
    const result = withNetworkRetries(fetch).catch((failure: Error) => failure.message);
    await vi.advanceTimersByTimeAsync(39);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetch).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(80);
    expect(fetch).toHaveBeenCalledTimes(3);
    await expect(result).resolves.toBe("Failed to fetch");
    vi.useRealTimers();
    const refused = vi.fn(async () => {
      throw new OfficeRpcError("no", "42501");
    });
    await expect(withNetworkRetries(refused)).rejects.toThrow("no");
    expect(refused).toHaveBeenCalledTimes(1);
  });

  it("turns two loads asked for during one pass into exactly one more pass", async () => {
    let release!: () => void;
    const pass = vi.fn(() => new Promise<void>((resolve) => (release = resolve)));
    const loader = createCoalescingLoad(pass);
    const first = loader.load();
    expect(loader.load()).toBe(first);
    expect(loader.load()).toBe(first);
    release();
    await vi.waitFor(() => expect(pass).toHaveBeenCalledTimes(2));
    release();
    await first;
    expect(pass).toHaveBeenCalledTimes(2);
  });
});
