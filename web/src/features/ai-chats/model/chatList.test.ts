import { describe, expect, it } from "vitest";
import type { AiChat, AiMessage } from "@/features/tasks";
import { chooseActiveChat, isAiMessage, mergeMessages, withChatFirst, withoutChat } from "./chatList";

function chat(id: string, facts: Partial<AiChat> = {}): AiChat {
  return {
    id,
    account_id: "a",
    project_id: "p",
    task_id: null,
    created_by: "u",
    title: id,
    kind: "general",
    created_at: "2026-01-01T00:00:00Z",
    updated_at: "2026-01-01T00:00:00Z",
    ...facts,
  };
}

function message(id: string, created_at: string, content = id): AiMessage {
  return { id, chat_id: "c", role: "assistant", content, metadata: null, created_at };
}

const design = chat("design", { kind: "design" });
const general = chat("general");
const taskChat = chat("task-1", { kind: "task", task_id: "t1" });
const chats = [design, taskChat, general];

describe("chooseActiveChat", () => {
  it.each([
    ["a project chat chosen stays", null, "design", "design"],
    ["without a choice, the general chat", null, null, "general"],
    ["a task chat is not kept without the task", null, "task-1", "general"],
    ["a vanished choice falls back to the general chat", null, "gone", "general"],
    ["with the task, its chat", "t1", null, "task-1"],
    ["with the task, a project chat choice gives way to the task's", "t1", "design", "task-1"],
    ["a task without chat has none", "t2", "design", null],
  ])("%s", (_label, taskId, currentId, expected) => {
    expect(chooseActiveChat(chats, taskId, currentId)).toBe(expected);
  });

  it("takes the first project chat when none is general", () => {
    expect(chooseActiveChat([taskChat, design, chat("x", { kind: "product" })], null, null)).toBe("design");
  });
});

describe("withChatFirst", () => {
  it("moves a changed chat to the front, keeping its counted messages", () => {
    const list = withChatFirst([{ ...general, message_count: 4 }, design], { ...design, title: "Nuovo" });
    expect(list.map((entry) => [entry.id, entry.title])).toEqual([
      ["design", "Nuovo"],
      ["general", "general"],
    ]);
    expect(withChatFirst(list, { ...general, title: "G" })[0].message_count).toBe(4);
  });

  it("keeps one chat per task when realtime brings a second", () => {
    const second = chat("task-1b", { kind: "task", task_id: "t1" });
    expect(withChatFirst(chats, second).map((entry) => entry.id)).toEqual(["task-1b", "design", "general"]);
  });

  it("removes a deleted chat", () => {
    expect(withoutChat(chats, "design").map((entry) => entry.id)).toEqual(["task-1", "general"]);
  });
});

describe("isAiMessage", () => {
  const valid = { id: "m", chat_id: "c", role: "user", content: "", metadata: null, created_at: "x" };
  it.each([
    ["a complete record", valid, true],
    ["a system message", { ...valid, role: "system" }, true],
    ["an unknown role", { ...valid, role: "tool" }, false],
    ["no id", { ...valid, id: undefined }, false],
    ["no chat", { ...valid, chat_id: "" }, false],
    ["no content", { ...valid, content: null }, false],
    ["nothing", null, false],
  ])("%s", (_label, record, expected) => {
    expect(isAiMessage(record)).toBe(expected);
  });
});

describe("mergeMessages", () => {
  it("shows a message that came by realtime and by the window event once, in time then id order", () => {
    const early = message("b", "2026-01-01T10:00:00Z");
    const sameTime = message("a", "2026-01-01T10:00:00Z");
    const late = message("c", "2026-01-01T11:00:00Z");
    const merged = mergeMessages([late, early], [sameTime, { ...late, content: "aggiornato" }]);
    expect(merged.map((entry) => [entry.id, entry.content])).toEqual([
      ["a", "a"],
      ["b", "b"],
      ["c", "aggiornato"],
    ]);
  });
});
