import { describe, expect, it } from "vitest";
import { agentDisplayNameOfMessage, buildTranscript, type StoredChatMessage } from "./chatTranscript";

const message = (id: string, at: string, fields: Partial<StoredChatMessage> = {}): StoredChatMessage => ({
  id,
  role: "assistant",
  content: "",
  created_at: `2026-01-01T00:00:${at}Z`,
  ...fields,
});

describe("the chat transcript", () => {
  it("folds activity messages into groups before the next message and keeps trailing ones apart", () => {
    const { items, trailingThoughts } = buildTranscript([
      message("u1", "01", { role: "user", content: "Ciao" }),
      message("a2", "03", { content: "Errore: test falliti\nout", metadata: { kind: "activity" } }),
      message("a1", "02", { content: "bash $ npm test", metadata: { kind: "activity" } }),
      message("m1", "04", {
        content: "Ecco",
        metadata: {
          thoughts: [
            { label: "read a.ts", kind: "tool" },
            { label: "R", kind: "reasoning", detail: "why" },
          ],
        },
      }),
      message("a3", "05", { content: "git status", metadata: { kind: "activity" } }),
    ]);
    expect(items.map((item) => ("id" in item ? item.id : `${item.kind}:${item.message.id}`))).toEqual([
      "user:u1",
      "a2-activity",
      "assistant:m1",
      "m1-activity",
      "m1-reasoning",
    ]);
    const group = items[1];
    expect(group.kind === "activity" && group.steps.map((step) => [step.label, step.isError ?? false])).toEqual([
      ["bash $ npm test", false],
      ["Errore: test falliti", true],
    ]);
    expect(trailingThoughts.map((step) => step.label)).toEqual(["git status"]);
  });

  it("names an agent from its metadata, else generically", () => {
    expect(agentDisplayNameOfMessage(message("x", "01", { metadata: { agent_name: "  Ada " } }))).toBe("Ada");
    expect(agentDisplayNameOfMessage(message("x", "01"))).toBe("Agente");
  });
});
