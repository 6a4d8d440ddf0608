import { describe, expect, it } from "vitest";
import { generalChatOf, taskChatOf } from "./chatChoice";

const chats = [
  { id: "c1", task_id: "t1", kind: "task" },
  { id: "c2", task_id: null, kind: "notes" },
  { id: "c3", task_id: null, kind: "general" },
];

describe("the chat a turn is recorded in", () => {
  it("finds the task's chat and the project's general chat", () => {
    expect(taskChatOf(chats, "t1")?.id).toBe("c1");
    expect(taskChatOf(chats, "t2")).toBeNull();
    expect(generalChatOf(chats)?.id).toBe("c3");
    expect(generalChatOf(chats.slice(0, 2))?.id).toBe("c2");
    expect(generalChatOf(chats.slice(0, 1))).toBeNull();
  });
});
