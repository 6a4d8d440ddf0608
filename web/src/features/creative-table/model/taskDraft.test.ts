import { describe, expect, it } from "vitest";
import { summaryMaterialIds, type TableMaterial, type TableVote } from "./sessionSnapshot";
import { draftFault, draftFromSummary } from "./taskDraft";

const material = (id: string) => ({ id }) as TableMaterial;
const vote = (material_id: string, value: 1 | -1, who = "ann"): TableVote => ({
  material_id,
  user_id: who,
  agent_id: null,
  value,
});

describe("the materials a summary may use", () => {
  it.each([
    ["no votes", [], true],
    ["as many likes as dislikes", [vote("m", 1), vote("m", -1, "bob")], true],
    ["more dislikes", [vote("m", 1), vote("m", -1, "bob"), vote("m", -1, "cy")], false],
    [
      "an agent's dislike counts too",
      [{ material_id: "m", user_id: null, agent_id: "musa", value: -1 as const }],
      false,
    ],
    ["votes on another material", [vote("x", -1)], true],
  ])("%s", (_, votes, kept) => {
    expect(summaryMaterialIds({ materials: [material("m")], votes }).has("m")).toBe(kept);
  });
});

describe("the task draft of a summary", () => {
  const summary = (material_ids: string[]) => ({
    body: "Sintesi",
    tasks: [{ name: "Percorso", description: "Tappe", agent_ids: [], material_ids }],
  });
  const allowed = new Set(["a", "b"]);

  it("keeps only the materials still allowed, and is none without them", () => {
    expect(draftFromSummary(summary(["a", "z"]), allowed, "2026-12-17", () => "d")).toEqual({
      id: "d",
      name: "Percorso",
      description: "Tappe",
      start_date: "2026-12-17",
      end_date: "2026-12-17",
      material_ids: ["a"],
      agent_ids: [],
    });
    expect(draftFromSummary(summary(["z"]), allowed, "2026-12-17", () => "d")).toBeNull();
    expect(draftFromSummary({ body: "x", tasks: [] }, allowed, "2026-12-17", () => "d")).toBeNull();
  });

  const draft = draftFromSummary(summary(["a"]), allowed, "2026-12-17", () => "d")!;
  it.each([
    ["a valid draft", {}, null],
    ["a description over 2000", { description: "x".repeat(2001) }, "creativeTable.summary.descriptionTooLong"],
    ["an empty title", { name: "  " }, "creativeTable.summary.titleAndDates"],
    ["an end before the start", { end_date: "2026-12-16" }, "creativeTable.summary.titleAndDates"],
    ["21 materials", { material_ids: Array(21).fill("a") }, "creativeTable.summary.tooManyMaterials"],
    ["no material", { material_ids: [] }, "creativeTable.text.linkAtLeastOneMaterialFromTheTableToEach"],
    ["a material removed", { material_ids: ["gone"] }, "creativeTable.text.linkAtLeastOneMaterialFromTheTableToEach"],
  ])("%s", (_, change, fault) => {
    expect(draftFault({ ...draft, ...change }, new Set(["a", "b"]))).toBe(fault);
  });
});
