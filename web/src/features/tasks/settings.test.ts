import { describe, expect, it } from "vitest";
import { readSettingFrom } from "@/test/settingRead";
import { chatAgentMode, ganttViewMode, taskModels } from "./settings";

describe("task settings read from their stored text", () => {
  it("falls back from a Gantt mode outside the list and an absent chat mode", () => {
    expect(readSettingFrom(ganttViewMode, "year")).toBe("month");
    expect(readSettingFrom(chatAgentMode, null)).toBe("ask");
  });

  it("drops an incomplete task model and trims the others", () => {
    expect(readSettingFrom(taskModels, '{"t1":{"provider":" x ","model":"m"},"t2":{"provider":""}}')).toEqual({
      t1: { provider: "x", model: "m" },
    });
  });
});
