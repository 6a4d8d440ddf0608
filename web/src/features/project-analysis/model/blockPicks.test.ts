import { describe, expect, it } from "vitest";
import { NO_PICKS, pickBlock, type BlockPicks } from "./blockPicks";
import { markdownBlocks } from "./markdownBlocks";

const BLOCKS = markdownBlocks("# A\n\nuno\n\ndue\n\ntre\n\nquattro");
const at = (index: number) => BLOCKS[index].start;
const indexes = (picks: BlockPicks) => picks.starts.map((start) => BLOCKS.findIndex((b) => b.start === start));

const sequence = (steps: [number, boolean][]) =>
  steps.reduce((picks, [index, range]) => pickBlock(BLOCKS, picks, at(index), range), NO_PICKS);

describe("picking blocks", () => {
  it.each([
    ["one pick", [[1, false]], [1]],
    [
      "a second pick of the same block drops it",
      [
        [1, false],
        [1, false],
      ],
      [],
    ],
    [
      "plain picks add up, kept in text order",
      [
        [3, false],
        [1, false],
      ],
      [1, 3],
    ],
    [
      "a shift-pick takes the range from the last pick",
      [
        [1, false],
        [3, true],
      ],
      [1, 2, 3],
    ],
    [
      "a range backwards",
      [
        [4, false],
        [2, true],
      ],
      [2, 3, 4],
    ],
    [
      "a range keeps earlier picks",
      [
        [0, false],
        [2, false],
        [4, true],
      ],
      [0, 2, 3, 4],
    ],
    ["a shift-pick with nothing picked is a plain pick", [[2, true]], [2]],
  ] as [string, [number, boolean][], number[]][])("%s", (_name, steps, expected) => {
    expect(indexes(sequence(steps))).toEqual(expected);
  });

  it("ignores a block the text no longer holds", () => {
    const picks = sequence([[1, false]]);
    expect(pickBlock(BLOCKS, picks, 9999, false)).toBe(picks);
  });
});
