import { describe, expect, it } from "vitest";
import { csvFileName, guardFormula, projectRowsToCsv, tasksToCsvRows, type CsvTask } from "./projectCsv";

function task(id: string, extra: Partial<CsvTask> = {}): CsvTask {
  return {
    id,
    parent_task_id: null,
    name: id,
    description: null,
    start_date: "2026-03-01",
    end_date: "2026-03-02",
    status: "todo",
    progress: 0,
    color: "#26314e",
    sort_order: 0,
    assignee_ids: [],
    dependencies: [],
    ...extra,
  };
}

describe("guardFormula", () => {
  it.each([
    ["=SUM(A1)", "'=SUM(A1)"],
    ["+1", "'+1"],
    ["-1", "'-1"],
    ["@cmd", "'@cmd"],
    ["  =after blanks", "'  =after blanks"],
    ["\tTab", "'\tTab"],
    ["'=already guarded", "''=already guarded"],
    ["plain", "plain"],
    ["a=b", "a=b"],
    ["2026-03-01", "2026-03-01"],
    ["", ""],
  ])("%j is written as %j", (value, written) => {
    expect(guardFormula(value)).toBe(written);
  });
});

describe("project CSV export", () => {
  it("writes the rows in board order with sorted e-mails and dependencies, CRLF and the version column", () => {
    const emails: Record<string, string> = { u1: " Zed@Example.test ", u2: "amy@example.test" };
    const rows = tasksToCsvRows(
      [
        task("t2", { sort_order: 2, name: '=HYPERLINK("x")', dependencies: ["t9", "t1"], status: " Todo " }),
        task("t1", { sort_order: 1, description: "line one\nline, two", assignee_ids: ["u1", "u2", "ghost"] }),
      ],
      (id) => emails[id],
    );
    const lines = projectRowsToCsv(rows).split("\r\n");
    expect(lines[0]).toBe(
      "external_id,parent_external_id,name,description,start_date,end_date,status,progress,color," +
        "assignee_emails,dependency_external_ids,plinthwick_csv_version",
    );
    expect(lines[1]).toBe(
      't1,,t1,"line one\nline, two",2026-03-01,2026-03-02,todo,0,#26314e,amy@example.test;zed@example.test,,1',
    );
    expect(lines[2]).toBe(`t2,,"'=HYPERLINK(""x"")",,2026-03-01,2026-03-02,todo,0,#26314e,,t1;t9,1`);
  });

  it.each([
    ["Sito web / Lancio", "Sito_web_Lancio.csv"],
    ["  Café.v2-final  ", "Café.v2-final.csv"],
    ["///", "gantt.csv"],
    ["", "gantt.csv"],
  ])("names the file of %j %j", (name, fileName) => {
    expect(csvFileName(name)).toBe(fileName);
  });
});
