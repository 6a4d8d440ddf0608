import { describe, expect, it } from "vitest";
import { DEFAULT_SKILLS, checkLocalReference, checkSkillInput, missingDefaultSkills, slugify } from "./skillTexts";

describe("skill identifiers", () => {
  it.each([
    ["Ça va?", "ca-va"],
    ["  UI -- Design  ", "ui-design"],
    ["x".repeat(63) + " y", "x".repeat(63)],
    ["!!!", ""],
  ])("%s gives %s", (name, slug) => expect(slugify(name)).toBe(slug));

  it.each([
    ["a name of one letter", { name: "A", description: "", body: "" }, /identificativo di almeno 2/],
    ["only punctuation", { name: "?!", description: "", body: "" }, /identificativo di almeno 2/],
    ["a name over 80 characters", { name: "n".repeat(81), description: "", body: "" }, /tra 1 e 80/],
    ["a long description", { name: "Ok", description: "d".repeat(2001), body: "" }, /2000/],
  ])("refuses %s", (_, input, error) => {
    const checked = checkSkillInput(input);
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(checked.error).toMatch(error);
  });

  it("keeps a valid given identifier and writes the template for empty instructions", () => {
    expect(checkSkillInput({ name: " Revisione ", description: " ", body: "  ", slug: "review" })).toEqual({
      ok: true,
      skill: {
        name: "Revisione",
        description: "",
        slug: "review",
        body: "---\nname: review\ndescription: Revisione\n---\n\n# Revisione\n",
      },
    });
  });

  it.each([
    [{ slug: "pdf-tools", name: "PDF" }, null],
    [{ slug: "PDF", name: "PDF" }, "Identificativo skill non valido."],
    [{ slug: "pdf", name: "   " }, "Il nome deve avere tra 1 e 80 caratteri."],
  ])("checks the local reference %j", (reference, error) => expect(checkLocalReference(reference)).toBe(error));
});

describe("default skills", () => {
  it("write the English description in the body and end every line with a break", () => {
    const testing = DEFAULT_SKILLS.find((skill) => skill.slug === "testing")!;
    expect(testing.body).toBe(
      "---\nname: testing\ndescription: Add or update tests for the changed behavior.\n---\n\n# Testing\n\n" +
        "- Copri il flusso utente, non i dettagli di implementazione.\n- Usa gli stessi test già presenti nel progetto.\n",
    );
  });

  it("are offered only while their identifier is missing", () => {
    expect(missingDefaultSkills(["react", "testing", "other"]).map((skill) => skill.slug)).toEqual([
      "ui-design",
      "accessibility",
      "backend",
      "database",
    ]);
    expect(missingDefaultSkills(DEFAULT_SKILLS.map((skill) => skill.slug))).toEqual([]);
  });
});
