import { describe, expect, it } from "vitest";
import { joinDictated } from "./joinText";

describe("joinDictated", () => {
  it.each([
    ["Ciao", "", "Ciao"],
    ["", "mondo", "mondo"],
    ["Ciao ", "mondo", "Ciao mondo"],
    ["Ciao", "mondo", "Ciao mondo"],
    ["Ciao", ", mondo", "Ciao, mondo"],
    ["Fine", "…", "Fine…"],
    ["Riga\n", "nuova", "Riga\nnuova"],
  ])("%j + %j", (base, addition, joined) => {
    expect(joinDictated(base, addition)).toBe(joined);
  });
});
