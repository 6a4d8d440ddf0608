import { describe, expect, it } from "vitest";
import { acceptAgentMessage, createChatScopeStore, MAX_STORED_MESSAGES } from "./chatStore";
import { chunkText, displayTime, speechChunks, speechText } from "./speech";
import { speechAt } from "./useRoomChat";

describe("chat scope store", () => {
  it("keeps each (id, sender) once, in time order, and drops the oldest past 500", () => {
    const store = createChatScopeStore();
    expect(store.add({ id: "1", senderId: "a", text: "due", at: 20 })).toBe(true);
    expect(store.add({ id: "1", senderId: "b", text: "uno", at: 10 })).toBe(true);
    expect(store.add({ id: "1", senderId: "a", text: "copia", at: 30 })).toBe(false);
    expect(store.messages().map((m) => m.text)).toEqual(["uno", "due"]);
    for (let i = 0; i < MAX_STORED_MESSAGES - 1; i += 1)
      store.add({ id: `m${i}`, senderId: "c", text: "x", at: 100 + i });
    expect(store.messages()).toHaveLength(MAX_STORED_MESSAGES);
    expect(store.has("1", "b")).toBe(false);
    expect(store.messages()[0].text).toBe("due");
  });

  it.each([
    ["an agent's answer to the relayer's message", { id: "q:agent", agentId: "agent", replyTo: "q" }, "bob", true],
    ["an id that is not replyTo:agentId", { id: "q:other", agentId: "agent", replyTo: "q" }, "bob", false],
    ["an agent who is not in the room", { id: "q:ghost", agentId: "ghost", replyTo: "q" }, "bob", false],
    ["an answer to someone else's message", { id: "q:agent", agentId: "agent", replyTo: "q" }, "carol", false],
  ])("accepts a relayed agent message only when it is %s", (_label, fields, relayer, accepted) => {
    const store = createChatScopeStore();
    store.agents.add("agent");
    store.add({ id: "q", senderId: "bob", text: "domanda", at: 1 });
    expect(acceptAgentMessage(store, relayer, { ...fields, text: "risposta" }, 2)).toBe(accepted);
  });
});

describe("speech bubbles", () => {
  it("cuts 300 graphemes into three chunks shown one after the other with 400 ms gaps", () => {
    const text = Array.from({ length: 60 }, () => "abcd").join(" ");
    const chunks = speechChunks(text);
    expect(chunks).toHaveLength(3);
    expect(chunks.every((chunk) => [...chunk.text].length <= 120)).toBe(true);
    expect(chunks[1].start - chunks[0].end).toBe(400);
    expect(chunks[2].start - chunks[1].end).toBe(400);
    expect(speechAt({ id: "1", senderId: "a", text, at: 0 }, chunks[1].start + 1)).toBe(chunks[1].text);
    expect(speechAt({ id: "1", senderId: "a", text, at: 0 }, chunks[0].end + 100)).toBeNull();
  });

  it.each([
    ["markdown marks", "**ciao** a _tutti_", "ciao a tutti"],
    ["raw HTML", "ciao <b>mondo</b>", "ciao mondo"],
    ["a web link by its host", "guarda https://example.com/pagina, poi", "guarda example.com, poi"],
    ["a project task link", "[vedi](/projects/0b7e3c8a-3c58-4c3a-9a7e-5f0d2c1e9b11?task=1)", "vedi"],
    ["a file path by its name", "apri ./docs/piano.md!", "apri piano.md!"],
  ])("reads %s as plain text", (_label, source, spoken) => {
    expect(speechText(source)).toBe(spoken);
  });

  it("splits a word longer than a chunk, and shows one chunk for 8 s", () => {
    expect(chunkText("x".repeat(130)).map((chunk) => chunk.length)).toEqual([120, 10]);
    expect(speechChunks("ciao")[0].end).toBe(8000);
    expect(displayTime("ciao")).toBe(2500);
  });
});
