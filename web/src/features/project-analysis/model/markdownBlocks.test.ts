import { describe, expect, it } from "vitest";
import { markdownBlocks, replaceBlock } from "./markdownBlocks";

const TEXT = "# Sito\n\nIl menu.\n\n```\ncodice\n\nancora\n```\n\n- uno\n- due";

describe("Markdown blocks", () => {
  it("cuts a text into its top-level blocks, a code fence with blank lines staying whole", () => {
    expect(markdownBlocks(TEXT).map((block) => block.text)).toEqual([
      "# Sito",
      "Il menu.",
      "```\ncodice\n\nancora\n```",
      "- uno\n- due",
    ]);
  });

  it("replaces one block and leaves the rest as it was", () => {
    const [, paragraph] = markdownBlocks(TEXT);
    expect(replaceBlock(TEXT, paragraph, "  Il menu del giorno.\n")).toBe(
      TEXT.replace("Il menu.", "Il menu del giorno."),
    );
  });

  it("refuses a block the text no longer holds where it was", () => {
    const [, paragraph] = markdownBlocks(TEXT);
    expect(replaceBlock(TEXT.replace("# Sito", "# Il sito"), paragraph, "Altro")).toBeNull();
  });
});
