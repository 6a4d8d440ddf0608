import { describe, expect, it } from "vitest";
import { backupFileName, readAccountBackup } from "./backupFile";

const valid = {
  plinthwick_account_export_version: "1",
  exported_at: "2026-03-04T10:00:00.000Z",
  account_id: "acc",
  account_name: "Studio",
  projects: [{ name: "Sito", description: "Il sito", rows: [] }],
};
const text = (change: Record<string, unknown>) => JSON.stringify({ ...valid, ...change });
const projects = (count: number) => Array.from({ length: count }, (_, index) => ({ name: `P${index}`, rows: [] }));

describe("readAccountBackup refuses a malformed file", () => {
  it.each([
    ["text that is not JSON", "{", "Il file non contiene JSON valido"],
    ["a JSON list", "[]", "Formato export non valido"],
    ["JSON null", "null", "Formato export non valido"],
    [
      "the version as a number",
      text({ plinthwick_account_export_version: 1 }),
      "Versione export account non supportata",
    ],
    ["another version", text({ plinthwick_account_export_version: "2" }), "Versione export account non supportata"],
    ["no export time", text({ exported_at: undefined }), "Campo exported_at mancante"],
    ["an account name that is not text", text({ account_name: 7 }), "Campo account_name mancante"],
    ["projects that are not a list", text({ projects: {} }), "Elenco progetti mancante"],
    ["101 projects", text({ projects: projects(101) }), "Il file contiene troppi progetti (massimo 100)"],
    ["a project without a name", text({ projects: [{ rows: [] }] }), "Uno o più progetti hanno un formato non valido"],
    [
      "a project whose rows are not a list",
      text({ projects: [{ name: "A", rows: "x" }] }),
      "Uno o più progetti hanno un formato non valido",
    ],
    ["a project that is a string", text({ projects: ["A"] }), "Uno o più progetti hanno un formato non valido"],
  ])("%s", (_label, input, message) => {
    expect(() => readAccountBackup(input)).toThrow(message);
  });

  it("refuses a text above 50 MiB in UTF-8 even when it has fewer characters", () => {
    const big = "è".repeat(26 * 1024 * 1024);
    expect(() => readAccountBackup(big)).toThrow("Il file supera il limite di 50 MB");
  });
});

describe("readAccountBackup accepts", () => {
  it("100 projects, an empty row list, and cleans what it does not need", () => {
    const backup = readAccountBackup(
      text({ account_id: 42, projects: [...projects(99), { name: "Z", description: 3, rows: [] }] }),
    );
    expect(backup.projects).toHaveLength(100);
    expect(backup.account_id).toBe("");
    expect(backup.projects[99]).toEqual({ name: "Z", description: null, rows: [] });
  });
});

it.each([
  ["Studio Rossi / Bianchi", "plinthwick-Studio_Rossi_Bianchi-2026-03-04.json"],
  ["  //  ", "plinthwick-account-2026-03-04.json"],
  ["Café_1.0-b", "plinthwick-Café_1.0-b-2026-03-04.json"],
])("names the export of %j", (name, expected) => {
  expect(backupFileName(name, valid.exported_at)).toBe(expected);
});
