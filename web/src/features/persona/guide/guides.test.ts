import { describe, expect, it } from "vitest";
import { availableGuides, GUIDES, guideStartPath, guideStepView, parseGuideRequest } from "./guides";

describe("guide requests", () => {
  it.each([
    ["a project guide", { kind: "project", accountId: "a1" }, { kind: "project", accountId: "a1" }],
    [
      "extra ids on a project guide are dropped",
      { kind: "project", accountId: "a1", projectId: "p" },
      { kind: "project", accountId: "a1" },
    ],
    [
      "a task guide",
      { kind: "task", accountId: "a1", projectId: "p1" },
      { kind: "task", accountId: "a1", projectId: "p1" },
    ],
    [
      "an assign guide",
      { kind: "assign", accountId: "a1", projectId: "p1", taskId: "t1" },
      { kind: "assign", accountId: "a1", projectId: "p1", taskId: "t1" },
    ],
    ["another account's", { kind: "project", accountId: "a2" }, null],
    ["a task guide without its project", { kind: "task", accountId: "a1" }, null],
    ["an assign guide without its task", { kind: "assign", accountId: "a1", projectId: "p1", taskId: " " }, null],
    ["an unknown kind", { kind: "board", accountId: "a1" }, null],
    ["no object", "project", null],
  ])("%s", (_, value, expected) => {
    expect(parseGuideRequest(value, "a1")).toEqual(expected);
  });

  it.each([
    [{ kind: "project", accountId: "a" } as const, null],
    [{ kind: "task", accountId: "a", projectId: "p 1" } as const, "/projects/p%201"],
    [{ kind: "assign", accountId: "a", projectId: "p1", taskId: "t1" } as const, "/projects/p1?task=t1"],
  ])("starts %o on %s", (request, path) => {
    expect(guideStartPath(request)).toBe(path);
  });
});

describe("a step's bubble", () => {
  const t = (key: string) => `<${key}>`;
  it.each([
    ["waits for its control", 0, false, "<tobbin.project1>\n\n<tobbin.waitingControl>", null],
    ["moves on once the control was seen", 0, true, "<tobbin.project1>", "next"],
    ["always closes on the last step", 3, false, "<tobbin.project4>\n\n<tobbin.waitingControl>", "done"],
    ["closes on the last step once seen", 3, true, "<tobbin.project4>", "done"],
  ])("%s", (_, step, seen, text, action) => {
    expect(guideStepView(GUIDES.project, step, seen, t)).toEqual({ text, action });
  });
});

describe("the guides offered", () => {
  it.each([
    [
      { projectView: false, projectKnown: true, taskKnown: true },
      { project: true, task: false, assign: false },
    ],
    [
      { projectView: true, projectKnown: false, taskKnown: false },
      { project: true, task: false, assign: false },
    ],
    [
      { projectView: true, projectKnown: true, taskKnown: false },
      { project: true, task: true, assign: false },
    ],
    [
      { projectView: true, projectKnown: true, taskKnown: true },
      { project: true, task: true, assign: true },
    ],
  ])("%o offers %o", (input, offered) => {
    expect(availableGuides(input)).toEqual(offered);
  });
});
