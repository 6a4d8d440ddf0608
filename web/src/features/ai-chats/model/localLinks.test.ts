import { describe, expect, it } from "vitest";
import { folderToRevealFor } from "./localLinks";

describe("folderToRevealFor", () => {
  it.each([
    ["a relative file", "src/app.ts", "/home/ada/sito/src"],
    ["a file at the top", "README.md", "/home/ada/sito"],
    ["an absolute file inside", "/home/ada/sito/web/index.html", "/home/ada/sito/web"],
    ["a file link with a line number", "file:///home/ada/sito/src/a.ts:12", "/home/ada/sito/src"],
    ["a folder", "docs/", "/home/ada/sito/docs"],
    ["a walk up and back in", "src/../lib/x.ts", "/home/ada/sito/lib"],
  ])("reveals the folder of %s", (_label, target, expected) => {
    expect(folderToRevealFor("/home/ada/sito", target)).toBe(expected);
  });

  it.each([
    ["a walk out of the folder", "../altro/segreto.txt"],
    ["a neighbour sharing the prefix", "/home/ada/sito-vecchio/a.txt"],
    ["an absolute file elsewhere", "/etc/passwd"],
    ["the project folder itself", "/home/ada/sito"],
    ["a web address", "https://example.com/a"],
    ["a script address", "javascript:alert(1)"],
    ["an empty link", " "],
  ])("refuses %s", (_label, target) => {
    expect(folderToRevealFor("/home/ada/sito", target)).toBeNull();
  });

  it("refuses everything without an absolute project folder", () => {
    expect(folderToRevealFor("sito", "a.txt")).toBeNull();
  });
});
