import { describe, expect, it } from "vitest";
import { projectRowsToCsv, sampleProjectCsv, type ProjectCsvRow } from "./projectCsv";
import { parseProjectCsv, PROJECT_CSV_MAX_BYTES } from "./projectCsvImport";

const HEADER =
  "external_id,parent_external_id,name,description,start_date,end_date,status,progress,color,assignee_emails,dependency_external_ids";

/** A valid record with some of its eleven values replaced. */
function record(id: string, changes: Record<number, string> = {}): string {
  const values = [id, "", `Task ${id}`, "", "2026-03-02", "2026-03-06", "todo", "0", "#26314e", "", ""];
  for (const [index, value] of Object.entries(changes)) values[Number(index)] = value;
  return values.join(",");
}

const csv = (...records: string[]) => [HEADER, ...records].join("\n");

const messages = (text: string) =>
  parseProjectCsv(text).errors.map((error) => `${error.row}${error.field ? ` ${error.field}` : ""}: ${error.message}`);

describe("parseProjectCsv syntax", () => {
  it("reads quoted fields, a BOM, CRLF and a final line break", () => {
    const text =
      "\uFEFF" +
      HEADER +
      "\r\n" +
      'a,,"Scavi, ""fase"" 1","riga uno\r\nriga due",' +
      record("x").split(",").slice(4).join(",") +
      "\r\n";
    const { rows, errors } = parseProjectCsv(text);
    expect(errors).toEqual([]);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ external_id: "a", name: 'Scavi, "fase" 1', description: "riga uno\nriga due" });
  });

  it.each([
    ['a,"x"y', "CSV non valido alla riga 2, colonna 6: carattere dopo la quote di chiusura"],
    ['a,x"y', "CSV non valido alla riga 2, colonna 4: quote in un campo non quotato"],
    ["a,x\ry", "CSV non valido alla riga 2, colonna 4: CR non seguito da LF"],
    ['a,b\nc,"open\nstill open', "CSV non valido alla riga 3, colonna 3: campo quotato non chiuso"],
  ])("refuses %j whole", (body, message) => {
    expect(() => parseProjectCsv(HEADER + "\n" + body)).toThrow(message);
  });

  it("refuses a text over 5 MiB and more than 5000 data rows, but takes exactly 5000", () => {
    expect(() => parseProjectCsv(HEADER + "\n" + "x".repeat(PROJECT_CSV_MAX_BYTES))).toThrow(
      "Il file CSV è troppo grande (massimo 5 MB)",
    );
    const rows = Array.from({ length: 5001 }, (_, index) => record(`r${index}`));
    expect(() => parseProjectCsv(csv(...rows))).toThrow("Il file supera il limite di 5000 righe");
    expect(parseProjectCsv(csv(...rows.slice(0, 5000))).rows).toHaveLength(5000);
  });
});

describe("parseProjectCsv values", () => {
  it.each([
    ["an empty file", "", ["1: File CSV vuoto"]],
    [
      "a semicolon-separated header",
      HEADER.replaceAll(",", ";"),
      [expect.stringMatching(/^1: Intestazioni non valide\. Attese: external_id, parent_external_id, /)],
    ],
    ["only a header", HEADER, []],
    ["blank records", csv("", ",,,,,,,,,,", record("a")), []],
    ["a short record", csv("a,b"), ["2: Numero colonne non valido: 2"]],
    [
      "a missing id and blank name",
      csv(record(" ", { 2: "  " })),
      ["2 external_id: ID esterno obbligatorio", "2 name: Il nome è obbligatorio"],
    ],
    ["a date that does not exist", csv(record("a", { 4: "2026-02-30" })), ["2 start_date: Intervallo data non valido"]],
    ["an end before the start", csv(record("a", { 5: "2026-03-01" })), ["2 start_date: Intervallo data non valido"]],
    [
      "a bad status, progress and colour",
      csv(record("a", { 6: "9todo", 7: "101", 8: "#12345" })),
      [
        "2 status: stato non valido",
        "2 progress: Avanzamento non valido (0-100)",
        "2 color: Colore non valido (#RRGGBB)",
      ],
    ],
    [
      "assignees",
      csv(record("a", { 9: "Anna@Example.com; anna@example.com;bad@nodot" })),
      ["2 assignee_emails: Una o più email non sono valide", "2 assignee_emails: assegnatario duplicato"],
    ],
    [
      "references",
      csv(record("a", { 1: "a", 10: "zz;zz" }), record("a")),
      [
        "2 dependency_external_ids: dipendenza duplicata",
        "2 parent_external_id: riferimento a sé stessa: a",
        "2 dependency_external_ids: riferimento inesistente: zz",
        "3 external_id: ID esterno duplicato: a",
      ],
    ],
    [
      "a parent cycle and a row behind it",
      csv(record("a", { 1: "b" }), record("b", { 1: "a" }), record("c", { 1: "a" }), record("d")),
      [
        "2 parent_external_id: ciclo padre rilevato",
        "3 parent_external_id: ciclo padre rilevato",
        "4 parent_external_id: ciclo padre rilevato",
      ],
    ],
    [
      "a dependency cycle",
      csv(record("a", { 10: "c" }), record("b", { 10: "a" }), record("c", { 10: "b;d" }), record("d")),
      [
        "2 dependency_external_ids: ciclo dipendenze rilevato",
        "3 dependency_external_ids: ciclo dipendenze rilevato",
        "4 dependency_external_ids: ciclo dipendenze rilevato",
      ],
    ],
    [
      "a bad export version",
      `${HEADER},plinthwick_csv_version\n${record("a")},2`,
      ["2: Versione export Plinthwick non valida"],
    ],
  ])("%s", (_, text, expected) => {
    expect(messages(text)).toEqual(expected);
  });

  it("normalises values and counts a quoted record's lines for the next row number", () => {
    const text = csv(
      record("a", { 3: '"due\nrighe"', 6: " In_Corso ", 9: " B@X.IT ;; c@x.it" }),
      record("b", { 2: "" }),
    );
    const { rows, errors } = parseProjectCsv(text);
    expect(rows[0]).toMatchObject({
      description: "due\nrighe",
      status: "in_corso",
      assignee_emails: ["b@x.it", "c@x.it"],
    });
    expect(errors).toEqual([{ row: 4, field: "name", message: "Il nome è obbligatorio" }]);
  });
});

describe("round trip through the export", () => {
  const row: ProjectCsvRow = {
    external_id: "t-1",
    parent_external_id: "",
    name: "'=SUM(A1)",
    description: 'Virgola, "quote" e\nriga',
    start_date: "2026-03-02",
    end_date: "2026-03-06",
    status: "todo",
    progress: 40,
    color: "#ABCDEF",
    assignee_emails: ["a@x.it"],
    dependency_external_ids: [],
  };

  it("reads an exported row back unchanged, and a file without the version column literally", () => {
    const exported = projectRowsToCsv([row]);
    expect(parseProjectCsv("\uFEFF" + exported)).toEqual({ rows: [row], errors: [] });
    const literal = exported.replace(",plinthwick_csv_version", "").replace(/,1$/, "");
    expect(parseProjectCsv(literal).rows[0].name).toBe("''=SUM(A1)");
  });

  it("writes a sample that reads back without problems, with the columns of its roles", () => {
    const sample = sampleProjectCsv([
      { id: "todo", agentRole: "queue" },
      { id: "done", agentRole: "done" },
    ]);
    const { rows, errors } = parseProjectCsv(sample!);
    expect(errors).toEqual([]);
    expect(rows.map((entry) => entry.status)).toEqual(["todo", "done", "todo"]);
    expect(sampleProjectCsv([])).toBeNull();
  });
});
