import { describe, expect, it } from "vitest";
import { EMPTY_AVATAR_STATUS, parseAvatarStatus, statusLabel } from "./avatarStatus";

describe("the persona status", () => {
  it.each([
    { what: "not an object", value: "busy", expected: EMPTY_AVATAR_STATUS },
    { what: "a list", value: [true], expected: EMPTY_AVATAR_STATUS },
    {
      what: "only well-formed fields are kept",
      value: {
        busy: "true",
        taskName: "  Rifinire il logo ",
        projectName: "  ",
        queueRunning: true,
        queueProjectIds: ["p1", "", 3],
        runningTaskIds: ["t1"],
        startedAtByTaskId: { t1: 10, t2: Number.NaN, t3: "5" },
      },
      expected: {
        ...EMPTY_AVATAR_STATUS,
        taskName: "Rifinire il logo",
        queueRunning: true,
        queueProjectIds: ["p1"],
        runningTaskIds: ["t1"],
        startedAtByTaskId: { t1: 10 },
      },
    },
  ])("$what", ({ value, expected }) => {
    expect(parseAvatarStatus(value)).toEqual(expected);
  });

  it.each([
    { status: { taskName: "Logo", busy: true, projectName: "Alfa" }, label: "Logo" },
    { status: { busy: true, projectName: "Alfa" }, label: "workspace.workingOn Alfa" },
    { status: { busy: true }, label: "workspace.working" },
    { status: {}, label: "workspace.waitingTask" },
  ])("label $label", ({ status, label }) => {
    const t = (key: string, values?: Record<string, string>) => [key, values?.project].filter(Boolean).join(" ");
    expect(statusLabel({ ...EMPTY_AVATAR_STATUS, ...status }, t)).toBe(label);
  });
});
