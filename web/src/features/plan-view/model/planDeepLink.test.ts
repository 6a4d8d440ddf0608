import { describe, expect, it } from "vitest";
import { planLinkTarget } from "./planDeepLink";

const phases = [
  { key: "base", tasks: [{ key: "menu" }, { key: "foto" }] },
  { key: "lancio fine", tasks: [{ key: "dominio" }] },
];

describe("links into the plan page", () => {
  it.each([
    ["", "", null],
    ["#plan-phase-base", "", { phaseKey: "base", taskKey: null }],
    ["#plan-phase-lancio%20fine", "", { phaseKey: "lancio fine", taskKey: null }],
    ["#plan-phase-altro", "", null],
    ["#altro", "", null],
    ["", "?task=dominio", { phaseKey: "lancio fine", taskKey: "dominio" }],
    ["#plan-phase-base", "?task=dominio", { phaseKey: "lancio fine", taskKey: "dominio" }],
    ["", "?task=sconosciuto", null],
    ["#plan-phase-%E0", "", null],
  ])("hash %j and query %j", (hash, search, target) => {
    expect(planLinkTarget(hash, search, phases)).toEqual(target);
  });
});
