import { describe, expect, it } from "vitest";
import { isAwaitingApproval, mergeTaskRecord } from "../model/boardRules";
import { aiMessageRow } from "./aiChats";
import { skillRow } from "./skills";

describe("AI messages", () => {
  const sender = { id: "u1", full_name: "Anna", email: "a@x", avatar: null };

  it("names the sender of a user message and writes NULs out in content, metadata texts and keys", () => {
    const row = aiMessageRow({
      chatId: "c1",
      role: "user",
      content: "a\u0000b",
      metadata: { "k\u0000": ["x\u0000"], n: 1 },
      sender,
    });
    expect(row).toEqual({
      chat_id: "c1",
      role: "user",
      content: "a\\u0000b",
      metadata: { "k\\u0000": ["x\\u0000"], n: 1, user_sender: sender },
    });
  });

  it("refuses a user message without a signed-in sender and leaves assistant messages unsigned", () => {
    expect(() => aiMessageRow({ chatId: "c1", role: "user", content: "x" })).toThrow("Utente non autenticato");
    expect(aiMessageRow({ chatId: "c1", role: "assistant", content: "x" }).metadata).toBeNull();
  });
});

describe("skills", () => {
  const draft = { name: "Test", description: null, body: "b", slug: "test" };

  it("keeps a personal skill to the user and an account skill to the account and project", () => {
    expect(skillRow({ ...draft, origin: "user" }, { accountId: "acc", userId: "u1", projectId: "p1" })).toMatchObject({
      account_id: null,
      user_id: "u1",
      project_id: null,
    });
    expect(skillRow({ ...draft, origin: "account" }, { accountId: null, userId: "u1" })).toMatchObject({
      account_id: null,
      user_id: "u1",
      origin: "user",
    });
    expect(
      skillRow({ ...draft, origin: "account" }, { accountId: "acc", userId: "u1", projectId: "p1" }),
    ).toMatchObject({
      account_id: "acc",
      user_id: null,
      project_id: "p1",
    });
  });
});

describe("task records", () => {
  it("keeps the board's and the lists' own fields when a fresh record arrives", () => {
    const old = { id: "t", name: "old", boardColumn: "todo", boardSortOrder: 3, project_name: "Alfa" };
    expect(mergeTaskRecord(old as never, { name: "new", boardColumn: "done" } as never)).toMatchObject({
      name: "new",
      boardColumn: "todo",
      boardSortOrder: 3,
      project_name: "Alfa",
    });
  });

  it.each([
    [{ awaiting_approval: false, status: "pending" }, false],
    [{ status: "changes_requested" }, true],
    [{ status: "approved" }, false],
  ])("%j awaits approval: %s", (state, awaiting) => {
    expect(isAwaitingApproval(state)).toBe(awaiting);
  });
});
