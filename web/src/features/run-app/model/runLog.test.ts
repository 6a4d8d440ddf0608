import { describe, expect, it } from "vitest";
import { cleanRunLogText, splitRunLogLinks } from "./runLog";

describe("run log text", () => {
  it.each([
    ["colours and a cursor move", "\x1b[32mready\x1b[0m \x1b[2K in 3 ms", "ready  in 3 ms"],
    ["a window title", "\x1b]0;vite\x07listening", "listening"],
    ["a progress line redrawn", "10%\r50%\r100%  \t", "100%"],
    ["controls but tabs kept", "a\x00b\x07\tc\x7f", "ab\tc"],
    ["only blanks", " \x1b[0m \t", ""],
  ])("cleans %s", (_name, raw, clean) => expect(cleanRunLogText(raw)).toBe(clean));

  it("keeps trailing punctuation out of the addresses it links", () => {
    expect(splitRunLogLinks("Local: (http://localhost:5173/), or https://a.test/x?y=1.")).toEqual([
      { text: "Local: (" },
      { text: "http://localhost:5173/", url: "http://localhost:5173/" },
      { text: "), or " },
      { text: "https://a.test/x?y=1", url: "https://a.test/x?y=1" },
      { text: "." },
    ]);
    expect(splitRunLogLinks("ftp://host and file:///etc")).toEqual([{ text: "ftp://host and file:///etc" }]);
  });
});
