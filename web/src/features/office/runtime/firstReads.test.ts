import { describe, expect, it } from "vitest";
import { createFirstReads, FIRST_READ_FRESH_MS } from "./firstReads";

type Call = { name: string; accountId: unknown; settle: (value: unknown, failed?: boolean) => void };

function fakeBackend() {
  const calls: Call[] = [];
  const rpc = (name: string, args: Record<string, unknown>) =>
    new Promise<unknown>((resolve, reject) => {
      calls.push({
        name,
        accountId: args.p_account_id,
        settle: (value, failed) => (failed ? reject(value) : resolve(value)),
      });
    });
  return { calls, rpc, names: () => calls.map((call) => call.name) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the office's first reads", () => {
  it("reads the structure alone first and the others once it has answered, even with a refusal", async () => {
    for (const failed of [false, true]) {
      const backend = fakeBackend();
      createFirstReads(backend.rpc).start("a1");
      await flush();
      expect(backend.names()).toEqual(["office_get_structure"]);
      backend.calls[0].settle(failed ? new Error("refused") : { spaces: [] }, failed);
      await flush();
      expect(backend.names().slice(1).sort()).toEqual([
        "office_get_presentation",
        "office_get_room_entry_requests",
        "office_get_room_roster",
        "office_get_seat_preferences",
      ]);
      expect(backend.calls.every((call) => call.accountId === "a1")).toBe(true);
    }
  });

  it("gives each early answer once, to its own account only", async () => {
    const backend = fakeBackend();
    const reads = createFirstReads(backend.rpc);
    reads.start("a1");
    backend.calls[0].settle({ spaces: ["early"] });
    await expect(reads.read("office_get_structure", "a1")).resolves.toEqual({ spaces: ["early"] });

    const again = reads.read("office_get_structure", "a1");
    const other = reads.read("office_get_structure", "a2");
    await flush();
    const fresh = backend.calls.filter((call) => call.name === "office_get_structure").slice(1);
    expect(fresh.map((call) => call.accountId)).toEqual(["a1", "a2"]);
    fresh[0].settle("new a1");
    fresh[1].settle("new a2");
    await expect(again).resolves.toBe("new a1");
    await expect(other).resolves.toBe("new a2");
  });

  it("reads again when the early answer failed or has grown old", async () => {
    let clock = 0;
    const backend = fakeBackend();
    const reads = createFirstReads(backend.rpc, () => clock);
    reads.start("a1");
    backend.calls[0].settle(new Error("offline"), true);
    const structure = reads.read<string>("office_get_structure", "a1");
    await flush();
    backend.calls
      .filter((call) => call.name === "office_get_structure")
      .at(-1)!
      .settle("read again");
    await expect(structure).resolves.toBe("read again");

    clock = FIRST_READ_FRESH_MS + 1;
    const roster = reads.read<string>("office_get_room_roster", "a1");
    await flush();
    const rosterCalls = backend.calls.filter((call) => call.name === "office_get_room_roster");
    expect(rosterCalls).toHaveLength(2);
    rosterCalls[0].settle("early, too old");
    rosterCalls[1].settle("current");
    await expect(roster).resolves.toBe("current");
  });

  it("gives no early answer after a drop, nor once the office read before the start", async () => {
    const dropped = fakeBackend();
    const reads = createFirstReads(dropped.rpc);
    reads.start("a1");
    dropped.calls[0].settle({ spaces: ["early"] });
    await flush();
    reads.drop();
    const structure = reads.read("office_get_structure", "a1");
    const documents = reads.read("office_get_presentation", "a1");
    await flush();
    expect(dropped.names().filter((name) => name === "office_get_structure")).toHaveLength(2);
    expect(dropped.names().filter((name) => name === "office_get_presentation")).toHaveLength(2);
    dropped.calls.at(-2)!.settle("after the change");
    dropped.calls.at(-1)!.settle(["after the change"]);
    await expect(structure).resolves.toBe("after the change");
    await expect(documents).resolves.toEqual(["after the change"]);

    const late = fakeBackend();
    const lateReads = createFirstReads(late.rpc);
    void lateReads.read("office_get_structure", "a1");
    lateReads.start("a1");
    expect(late.names()).toEqual(["office_get_structure"]);
  });
});
