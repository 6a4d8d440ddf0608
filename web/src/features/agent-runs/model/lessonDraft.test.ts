import { describe, expect, it } from "vitest";
import { lessonDraftSchema, lessonSourceKey } from "./lessonDraft";

const draft = {
  title: "Migrazioni",
  situation: "Prima del rilascio",
  content: "Provare le migrazioni su una copia",
  evidence: "Il rilascio del 3 maggio",
  tags: ["db"],
  kind: "procedure",
};

describe("a lesson written by hand", () => {
  it.each([
    ["a title of 161 characters", { title: "x".repeat(161) }, "title"],
    ["a blank situation", { situation: "   " }, "situation"],
    ["thirteen tags", { tags: Array.from({ length: 13 }, (_, index) => `t${index}`) }, "tags"],
    ["a tag of 51 characters", { tags: ["x".repeat(51)] }, "tags.0"],
    ["another kind", { kind: "rule" }, "kind"],
  ])("refuses %s", (_case, change, path) => {
    const parsed = lessonDraftSchema.safeParse({ ...draft, ...change });
    expect(parsed.success).toBe(false);
    expect(parsed.error?.issues[0]?.path.join(".")).toBe(path);
  });

  it("keeps a valid draft trimmed and names its source", () => {
    expect(lessonDraftSchema.parse({ ...draft, title: "  Migrazioni " }).title).toBe("Migrazioni");
    expect(lessonSourceKey("c1")).toBe("comment:c1");
    expect(lessonSourceKey(null, () => "u1")).toBe("manual:u1");
  });
});
