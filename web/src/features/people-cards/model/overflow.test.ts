import { describe, expect, it } from "vitest";
import { overflowPage } from "./overflow";

const people = Array.from({ length: 85 }, (_, index) => ({
  id: `p${index}`,
  name: `Persona ${index}`,
  email: index === 42 ? "Mara.Rossi@example.test" : null,
}));

describe("the list of the others present", () => {
  it.each([
    ["the first page", "", 0, 40, "p0", true],
    ["the last, short page", "", 2, 5, "p80", false],
    ["a page past the end falls back to the last", "", 9, 5, "p80", false],
    ["a search by part of the name, any case, trimmed", "  PERSONA 8 ", 0, 6, "p8", false],
    ["a search by part of the e-mail, any case", "mara.ROSSI@", 0, 1, "p42", false],
    ["a search that finds nobody", "Zorro", 0, 0, undefined, false],
  ])("%s", (_name, query, page, count, first, hasNext) => {
    const result = overflowPage(people, query, page);
    expect(result.shown).toHaveLength(count);
    expect(result.shown[0]?.id).toBe(first);
    expect(result.hasNext).toBe(hasNext);
  });
});
