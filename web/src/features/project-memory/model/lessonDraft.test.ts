import { describe, expect, it } from "vitest";
import { draftOfComment, lessonDraftProblems, tagsOf, type LessonDraft } from "./lessonDraft";

const draft = (fields: Partial<LessonDraft> = {}): LessonDraft => ({
  title: "Migrazioni",
  situation: "Prima del rilascio",
  content: "Applica le migrazioni in ordine.",
  evidence: "Revisione dell’attività 12",
  tags: ["db"],
  kind: "procedure",
  ...fields,
});

describe("lesson draft", () => {
  it("reads the tags at commas, trimmed, without empty parts", () => {
    expect(tagsOf(" a, ,b ,, c")).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["a sound draft", {}, []],
    ["texts at their longest", { title: "t".repeat(160), content: "c".repeat(4000), tags: Array(12).fill("x") }, []],
    ["a title of spaces", { title: "   " }, ["Il titolo deve avere da 1 a 160 caratteri."]],
    ["a title too long", { title: "t".repeat(161) }, ["Il titolo deve avere da 1 a 160 caratteri."]],
    ["no situation", { situation: "" }, ["“Quando applicarla” deve avere da 1 a 1000 caratteri."]],
    ["evidence too long", { evidence: "e".repeat(4001) }, ["Le evidenze devono avere da 1 a 4000 caratteri."]],
    ["thirteen tags", { tags: Array(13).fill("x") }, ["Al massimo 12 argomenti, ciascuno da 1 a 50 caratteri."]],
    ["a tag too long", { tags: ["x".repeat(51)] }, ["Al massimo 12 argomenti, ciascuno da 1 a 50 caratteri."]],
  ])("%s", (_, fields, problems) => {
    expect(lessonDraftProblems(draft(fields))).toEqual(problems);
  });

  it("takes a comment's first line as the title and its task as the evidence", () => {
    const taken = draftOfComment(`  ${"Titolo ".repeat(30)}\nPoi i dettagli.`, "Menu");
    expect([taken.title.length, taken.content.endsWith("Poi i dettagli."), taken.evidence]).toEqual([
      160,
      true,
      "Commento sull’attività “Menu”.",
    ]);
  });
});
