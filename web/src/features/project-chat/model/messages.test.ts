import { describe, expect, it } from "vitest";
import { mentionMarkup } from "@/features/tasks";
import {
  emptyProfile,
  isEdited,
  linkMentions,
  mentionedUserIdsExcept,
  mergeProjectMessage,
  stripMention,
  type ProjectMessage,
} from "./messages";

const ME = "11111111-1111-4111-8111-111111111111";
const BOB = "22222222-2222-4222-8222-222222222222";

function message(id: string, content = "ciao", userId = ME): ProjectMessage {
  const at = "2026-03-01T10:00:00.000Z";
  return {
    id,
    project_id: "p",
    user_id: userId,
    content,
    created_at: at,
    updated_at: at,
    profile: emptyProfile(userId),
  };
}

const ids = (list: ProjectMessage[]) => list.map((item) => item.id);

describe("mergeProjectMessage", () => {
  it.each([
    [
      "realtime first, then the save: one copy, the optimistic one gone",
      [message("s1"), message("optimistic:a")],
      "optimistic:a",
      ["s1"],
    ],
    [
      "the save replaces its optimistic copy in place",
      [message("optimistic:a"), message("x", "dopo", BOB)],
      "optimistic:a",
      ["s1", "x"],
    ],
    [
      "realtime before the save: the first optimistic copy of the same author and text",
      [message("optimistic:a", "altro"), message("optimistic:b")],
      undefined,
      ["optimistic:a", "s1"],
    ],
    [
      "another author's copy with the same text stays",
      [message("optimistic:a", "ciao", BOB)],
      undefined,
      ["optimistic:a", "s1"],
    ],
  ])("%s", (_case, list, optimisticId, expected) => {
    expect(ids(mergeProjectMessage(list, message("s1"), optimisticId))).toEqual(expected);
  });
});

describe("isEdited", () => {
  it.each([
    [1000, false],
    [1100, true],
  ])("saved again %i ms after writing: %s", (delay, expected) => {
    const created = Date.parse("2026-03-01T10:00:00.000Z");
    const updated = new Date(created + delay).toISOString();
    expect(isEdited({ created_at: new Date(created).toISOString(), updated_at: updated })).toBe(expected);
  });
});

describe("mentions in chat texts", () => {
  const text = `${mentionMarkup("Me", ME)} ciao ${mentionMarkup("Bob", BOB)} e ${mentionMarkup("Me", ME)}`;

  it("drops one's own mentions before sending and never lists oneself", () => {
    expect(stripMention(text, ME)).toBe(`ciao ${mentionMarkup("Bob", BOB)} e `);
    expect(mentionedUserIdsExcept(text, ME)).toEqual([BOB]);
  });

  it("gives mentions the members' current names for editing, keeping unknown ones", () => {
    const names: Record<string, string> = { [BOB]: "Roberto" };
    expect(linkMentions(text, (id) => names[id])).toBe(
      `${mentionMarkup("Me", ME)} ciao ${mentionMarkup("Roberto", BOB)} e ${mentionMarkup("Me", ME)}`,
    );
  });
});
