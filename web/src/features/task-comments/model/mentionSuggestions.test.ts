import { describe, expect, it } from "vitest";
import { mentionMarkup, parseMentions } from "@/features/tasks";
import { insertMention, mentionChips, mentionSuggestions, typedMention, withoutMentionsOf } from "./mentionSuggestions";

const people = ["Marco", "Maria", "Marta", "Omar", "Mario", "Marisa", "Tamara", "Damaris", "Amarilli", "Luca"].map(
  (label, index) => ({ userId: `00000000-0000-0000-0000-00000000000${index}`, label }),
);

describe("mention suggestions", () => {
  it("offers at most eight members holding the typed part, never the author", () => {
    const offered = mentionSuggestions(people, "MAR", people[0].userId, []);
    expect(offered).toHaveLength(8);
    expect(offered.map((person) => person.label)).not.toContain("Marco");
    expect(offered.map((person) => person.label)).not.toContain("Luca");
  });

  it("leaves out people already mentioned", () => {
    expect(mentionSuggestions(people, "luc", null, [people[9].userId])).toEqual([]);
  });

  it("finds the word typed after @ and replaces it with a mention that reads back intact", () => {
    const text = "ciao @lu";
    const typed = typedMention(text, text.length)!;
    expect(typed).toEqual({ start: 5, query: "lu" });
    const odd = { userId: people[9].userId, label: "Luca [QA]" };
    const inserted = insertMention(text, typed, odd);
    expect(parseMentions(inserted.text)).toMatchObject([{ name: "Luca [QA]", userId: odd.userId }]);
    expect(inserted.text.endsWith(") ")).toBe(true);
    expect(typedMention("mail@x", 6)).toBeNull();
  });

  it("gives one chip per mentioned person but the author, and removing a chip removes every mention of them", () => {
    const [marco, maria, , , , , , , , luca] = people;
    const text = `${mentionMarkup("Marco", marco.userId)} e ${mentionMarkup("Vecchio nome", maria.userId)} poi ${mentionMarkup("Marco", marco.userId)} ciao ${mentionMarkup("Luca", luca.userId)}`;
    expect(mentionChips(text, people, luca.userId)).toEqual([marco, maria]);
    const without = withoutMentionsOf(text, marco.userId.toUpperCase());
    expect(parseMentions(without).map((mention) => mention.userId)).toEqual([maria.userId, luca.userId]);
    expect(without.startsWith("e @[")).toBe(true);
  });
});
