import { describe, expect, it } from "vitest";
import { de } from "../i18n/de";
import { it as italian } from "../i18n/it";
import type { TableMaterial, TableMessage } from "./sessionSnapshot";
import { earlierDeepenRequest, replyCount, replyThreadFor, threadMessages, type Thread } from "./threads";

const message = (id: string, fields: Partial<TableMessage> = {}): TableMessage => ({
  id,
  sender_user_id: fields.agent_id ? null : "ann",
  sender_name: "Ann",
  agent_id: null,
  source: "text",
  purpose: "message",
  body: id,
  material_ids: [],
  created_at: "2026-01-01T00:00:00Z",
  ...fields,
});
const card = (id: string) => ({ id }) as TableMaterial;

// A general message and the agent's answer, a card's reply and its answer,
// a reply to a message, and a summary request with what it triggered.
const MESSAGES = [
  message("hello"),
  message("answer", { agent_id: "musa", trigger_message_id: "hello", material_ids: ["p"] }),
  message("on-card", { reply_material_id: "p", material_ids: ["p"] }),
  message("card-answer", { agent_id: "musa", trigger_message_id: "on-card" }),
  message("on-hello", { reply_message_id: "hello" }),
  message("summary", { purpose: "task_summary" }),
  message("summary-answer", { agent_id: "musa", trigger_message_id: "summary" }),
];

describe("threads of the conversation", () => {
  it.each<[string, Thread, string[]]>([
    [
      "the general chat keeps top-level messages and agents' answers, not summaries",
      { kind: "general" },
      ["hello", "answer"],
    ],
    [
      "a card's thread holds its replies and the answers to them",
      { kind: "card", materialId: "p" },
      ["on-card", "card-answer"],
    ],
    [
      "a message's thread starts with the message replied to",
      { kind: "message", messageId: "hello" },
      ["hello", "on-hello"],
    ],
  ])("%s", (_, thread, ids) => {
    expect(threadMessages(MESSAGES, thread).map((entry) => entry.id)).toEqual(ids);
  });

  it("counts a card's replies with the agents' answers", () => {
    expect(replyCount(MESSAGES, "p")).toBe(2);
    expect(replyCount(MESSAGES, "q")).toBe(0);
  });

  it.each<[string, TableMessage, Thread]>([
    ["a message naming one card on the table replies to that card", MESSAGES[1], { kind: "card", materialId: "p" }],
    ["a message naming no card opens its own thread", MESSAGES[0], { kind: "message", messageId: "hello" }],
    [
      "a message naming two cards opens its own thread",
      message("two", { material_ids: ["p", "q"] }),
      { kind: "message", messageId: "two" },
    ],
    [
      "a card no longer on the table is not replied to",
      message("gone", { material_ids: ["removed"] }),
      { kind: "message", messageId: "gone" },
    ],
  ])("%s", (_, replied, thread) => {
    expect(replyThreadFor(replied, [card("p"), card("q")])).toEqual(thread);
  });
});

describe("the request to deepen a card", () => {
  const templates = [italian.creativeTable.thread.deepenMessage, de.creativeTable!.thread!.deepenMessage!];
  const asked = (id: string, template: string, author: string) =>
    message(id, {
      reply_material_id: "p",
      body: template.replace("{{author}}", author).replace("{{title}}", "Percorso"),
    });

  it("finds an earlier request in another language, and the agent's answer to it", () => {
    const messages = [
      asked("ask", templates[1], "Musa"),
      message("reply", { agent_id: "musa", trigger_message_id: "ask" }),
    ];
    const found = earlierDeepenRequest(messages, "p", templates);
    expect([found?.request.id, found?.answer?.id]).toEqual(["ask", "reply"]);
  });

  it("finds a request whatever the agent's name, but not one about another card or a plain reply", () => {
    expect(earlierDeepenRequest([asked("ask", templates[0], "Un nome lungo")], "p", templates)?.answer).toBeNull();
    expect(earlierDeepenRequest([asked("ask", templates[0], "Musa")], "q", templates)).toBeNull();
    expect(earlierDeepenRequest([message("plain", { reply_material_id: "p" })], "p", templates)).toBeNull();
  });
});
