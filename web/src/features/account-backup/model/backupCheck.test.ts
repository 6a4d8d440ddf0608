import { describe, expect, it } from "vitest";
import { checkBackupNames } from "./backupCheck";
import type { AccountBackup } from "./backupFile";

const backup = (names: string[]): AccountBackup => ({
  plinthwick_account_export_version: "1",
  exported_at: "2026-03-04T10:00:00.000Z",
  account_id: "acc",
  account_name: "Studio",
  projects: names.map((name) => ({ name, description: null, rows: [] })),
});

describe("checkBackupNames", () => {
  it.each([
    ["no projects", [], [{ projectIndex: 0, projectName: "", message: "Nessun progetto da importare" }], []],
    [
      "a blank name, not checked further",
      ["Sito", "  "],
      [{ projectIndex: 1, projectName: "", message: "Nome progetto obbligatorio" }],
      [0],
    ],
    [
      "a name repeated in another case, its rows still checked",
      ["Alpha", " alpha "],
      [{ projectIndex: 1, projectName: "alpha", message: "Nome progetto duplicato nel file" }],
      [0, 1],
    ],
    ["sound names with empty rows", ["Uno", "Due"], [], [0, 1]],
  ])("%s", (_, names, errors, rowsToCheck) => {
    const checked = checkBackupNames(backup(names));
    expect(checked.errors).toEqual(errors);
    expect(checked.rowsToCheck).toEqual(rowsToCheck);
  });

  it("sends the trimmed names and keeps descriptions and rows", () => {
    const file = backup([" Sito "]);
    file.projects[0] = { name: " Sito ", description: "Il sito", rows: [{ external_id: "a" }] };
    expect(checkBackupNames(file).payload).toEqual([
      { name: "Sito", description: "Il sito", rows: [{ external_id: "a" }] },
    ]);
  });
});
