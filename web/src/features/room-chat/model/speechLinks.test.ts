import { describe, expect, it } from "vitest";
import { speechLinks, speechLinkTarget, speechText } from "./speech";

const project = "/projects/0b7c8a55-7a0e-4c64-9a3e-0d1f5a1c2b3d";
const task = `${project}?task=5a1c2b3d-0b7c-4a55-8a0e-4c649a3e0d1f`;

describe("links in a bubble", () => {
  it("finds markdown links by their text and plain links by the label the bubble shows", () => {
    const source = `Guarda [il task](${task}), https://example.com/docs e ./note/piano.md.`;
    expect(speechText(source)).toBe("Guarda il task, example.com e piano.md.");
    expect([...speechLinks(source)]).toEqual([
      ["il task", task],
      ["example.com", "https://example.com/docs"],
      ["piano.md", "./note/piano.md"],
    ]);
  });

  it.each([
    [task, { kind: "app", path: task }],
    [`https://office.test${project}#x`, { kind: "app", path: `${project}#x` }],
    ["https://example.com/a", { kind: "web", url: "https://example.com/a" }],
    ["file:///home/ada/piano.md", { kind: "file", path: "/home/ada/piano.md" }],
    ["docs/piano.md", { kind: "file", path: "docs/piano.md" }],
    ["javascript:alert(1)", null],
    ["mailto:ada@example.com", null],
  ])("opens %s as %j", (href, target) => {
    expect(speechLinkTarget(href, "https://office.test")).toEqual(target);
  });
});
