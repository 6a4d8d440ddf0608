import { describe, expect, it } from "vitest";
import type { TableMaterial, TableSeat } from "./sessionSnapshot";
import { defaultPrototypeAgents, defaultPrototypeMaterials, prototypeRequestText } from "./prototypeRequest";

const seat = (agent_id: string, name: string) => ({ agent_id, name }) as TableSeat;
const SEATS = [seat("a", "Musa"), seat("b", "Clio"), seat("c", "Orfeo")];

describe("a prototype request", () => {
  it("starts with the first agent and every card but sticky notes", () => {
    expect(defaultPrototypeAgents(SEATS)).toEqual(["a"]);
    const materials = [
      { id: "i", kind: "idea" },
      { id: "s", kind: "sticky" },
      { id: "r", kind: "reference" },
    ];
    expect(defaultPrototypeMaterials(materials as TableMaterial[])).toEqual(["i", "r"]);
  });

  it("names the chosen agents in table order before the trimmed request", () => {
    const text = prototypeRequestText(SEATS, ["c", "a"], (prompt) => `Crea: ${prompt}`, "  una mappa ");
    expect(text).toBe("@Musa @Orfeo Crea: una mappa");
  });
});
