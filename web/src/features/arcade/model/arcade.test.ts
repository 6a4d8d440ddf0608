import { describe, expect, it } from "vitest";
import { noticeLine, parseNotice, sortNotices, type ArcadeNotice } from "./arcadeNotice";
import { rankPlayers } from "./games";
import { createMatchStore, type Send } from "./matchStore";
import { acceptsSnapshot, secondsLeft, type ArcadeMatch, type ArcadeSnapshot, type Stroke } from "./snapshot";
import { beginStroke, endStroke, extendStroke, type StrokeDraft } from "./strokeChunks";

const match = (id: string, revision: number, extra: Partial<ArcadeMatch> = {}): ArcadeMatch => ({
  id,
  kind: "memory",
  status: "playing",
  players: [],
  host_id: "ann",
  turn: 0,
  round: 0,
  revision,
  deadline: null,
  ends_at: null,
  state: {},
  ...extra,
});
const snap = (value: ArcadeMatch | null): ArcadeSnapshot => ({
  match: value,
  server_now: "2026-12-17T10:00:00Z",
  secret_word: null,
});

describe("which snapshot the dialog shows", () => {
  it.each([
    ["the first one", null, snap(match("m1", 5)), true],
    ["a newer revision", snap(match("m1", 5)), snap(match("m1", 6)), true],
    ["the same revision again", snap(match("m1", 6)), snap(match("m1", 6)), true],
    ["revision 5 after revision 6 of the same match", snap(match("m1", 6)), snap(match("m1", 5)), false],
    ["another match with a lower revision", snap(match("m1", 6)), snap(match("m2", 1)), true],
    ["an empty table after a match", snap(match("m1", 6)), snap(null), true],
  ])("%s → %s", (_, current, next, accepted) => {
    expect(acceptsSnapshot(current, next)).toBe(accepted);
  });

  it.each([
    ["1.2 s left rounds up", "2026-12-17T10:00:01.200Z", 2],
    ["exactly due", "2026-12-17T10:00:00Z", 0],
    ["past", "2026-12-17T09:59:50Z", 0],
    ["no deadline", null, 0],
  ])("seconds left: %s", (_, until, seconds) => {
    expect(secondsLeft(until, Date.parse("2026-12-17T10:00:00Z"))).toBe(seconds);
  });
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe("commands at the table", () => {
  it("drops a second command while one runs, and sends the known round and revision", async () => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    const answer = deferred<ArcadeSnapshot>();
    const send: Send = (action, _id, payload) => {
      calls.push([action, payload]);
      return action === "sync" ? Promise.resolve(snap(match("m1", 3, { round: 2 }))) : answer.promise;
    };
    const store = createMatchStore(send);
    await store.sync();
    const first = store.command("flip", { card: 4 });
    expect(await store.command("flip", { card: 5 })).toBe(false);
    answer.resolve(snap(match("m1", 4, { round: 2 })));
    expect(await first).toBe(true);
    expect(calls.filter(([action]) => action === "flip")).toEqual([["flip", { card: 4, round: 2, revision: 3 }]]);
    expect(store.get().snapshot?.match?.revision).toBe(4);
  });

  it("ignores a sync answer overtaken by a command's answer", async () => {
    const late = deferred<ArcadeSnapshot>();
    const send: Send = (action) =>
      action === "sync" ? late.promise : Promise.resolve(snap(match("m2", 1, { status: "lobby" })));
    const store = createMatchStore(send);
    const sync = store.sync();
    await store.command("create", { kind: "quiz" });
    late.resolve(snap(null));
    await sync;
    expect(store.get().snapshot?.match?.id).toBe("m2");
  });

  it("shows the backend's refusal as it arrives", async () => {
    const store = createMatchStore(() => Promise.reject(new Error("Non è il tuo turno.")));
    expect(await store.command("flip", { card: 1 })).toBe(false);
    expect(store.get().error).toBe("Non è il tuo turno.");
    expect(store.get().busy).toBe(false);
  });
});

describe("a long stroke in chunks", () => {
  function draw(points: number, msPerPoint: number): Stroke[] {
    const sent: Stroke[] = [];
    let draft: StrokeDraft = beginStroke("#243047", 3, [0, 0.5], 0);
    for (let i = 1; i <= points; i += 1) {
      const next = extendStroke(draft, [i / 1000, 0.5], i * msPerPoint);
      draft = next.draft;
      if (next.chunk) sent.push(next.chunk);
    }
    const rest = endStroke(draft);
    if (rest) sent.push(rest);
    return sent;
  }

  it.each([
    ["fast: cut at 100 points", 350, 0],
    ["slow: cut every 150 ms", 120, 10],
  ])("%s, in order, each starting where the last ended", (_, points, ms) => {
    const chunks = draw(points, ms);
    expect(chunks.length).toBeGreaterThan(1);
    for (const chunk of chunks) expect(chunk.points.length).toBeLessThanOrEqual(100);
    for (let i = 1; i < chunks.length; i += 1) expect(chunks[i].points[0]).toEqual(chunks[i - 1].points.at(-1));
    const xs = chunks.flatMap((chunk, i) => (i === 0 ? chunk.points : chunk.points.slice(1))).map(([x]) => x);
    expect(xs.at(-1)).toBe(points / 1000);
    expect([...xs].sort((a, b) => a - b)).toEqual(xs);
  });

  it("a tap leaves a dot of two points", () => {
    expect(endStroke(beginStroke("#ef476f", 7, [0.5, 0.5], 0))?.points).toEqual([
      [0.5, 0.5],
      [0.50001, 0.5],
    ]);
  });
});

describe("results", () => {
  it("equal scores share a rank", () => {
    const ranked = rankPlayers([
      { id: "a", score: 20 },
      { id: "b", score: 40 },
      { id: "c", score: 20 },
      { id: "d", score: 0 },
    ]);
    expect(ranked.map((player) => `${player.id}${player.rank}`)).toEqual(["b1", "a2", "c2", "d4"]);
  });
});

describe("arcade notices in the room chat", () => {
  const notice = (extra: Partial<ArcadeNotice> = {}): ArcadeNotice => ({
    id: "n1",
    at: 1000,
    zoneId: "arcade-1",
    roomId: "r1",
    userId: "ann",
    ...extra,
  });
  const person = (id: string, roomId: string, zoneId: string | null, self = false) => ({ id, roomId, zoneId, self });
  const me = person("me", "r1", "desk-1", true);

  it.each([
    ["shown while the sender sits at that arcade in my room", [me, person("ann", "r1", "arcade-1")], 2000, "show"],
    ["kept while the sender is still walking there", [me, person("ann", "r1", null)], 2000, "keep"],
    ["kept while I am in another room", [{ ...me, roomId: "r2" }, person("ann", "r1", "arcade-1")], 2000, "keep"],
    ["dropped after 10 seconds", [me, person("ann", "r1", null)], 11_001, "drop"],
  ])("%s", (_, people, now, fate) => {
    const { show, keep } = sortNotices([notice()], people, now);
    expect(show.length ? "show" : keep.length ? "keep" : "drop").toBe(fate);
  });

  it("takes the sender from the backend's stamp, and names them by their first word", () => {
    expect(
      parseNotice({ type: "arcade-open", id: "n1", at: 1, zoneId: "z", roomId: "r", from: "ann", userId: "eve" }),
    ).toMatchObject({ userId: "ann" });
    expect(parseNotice({ type: "chat-connect", id: "n1", at: 1, zoneId: "z", roomId: "r", from: "ann" })).toBeNull();
    expect(noticeLine("anna maria rossi", " si è seduto al cabinet di gioco, chi lo raggiunge?")).toBe(
      "Anna si è seduto al cabinet di gioco, chi lo raggiunge?",
    );
  });
});
