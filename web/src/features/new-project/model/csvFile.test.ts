import { describe, expect, it } from "vitest";
import { PROJECT_CSV_MAX_BYTES } from "@/features/projects";
import { csvImportReady, readProjectCsvFile } from "./csvFile";

const HEADER =
  "external_id,parent_external_id,name,description,start_date,end_date,status,progress,color,assignee_emails,dependency_external_ids\n";
const ROW = "a,,Scavi,,2026-03-02,2026-03-06,todo,0,#26314e,,\n";

describe("readProjectCsvFile", () => {
  it("takes a file of exactly 5 MiB and refuses one byte more before reading it", async () => {
    const padding = " ".repeat(PROJECT_CSV_MAX_BYTES - HEADER.length - ROW.length);
    const padded = HEADER + ROW.replace("Scavi,", `Scavi,${padding}`);
    const exact = await readProjectCsvFile(new Blob([padded]));
    expect(csvImportReady(exact)).toBe(true);
    const over = new Blob([padded + " "]);
    over.arrayBuffer = () => Promise.reject(new Error("read although too large"));
    expect(await readProjectCsvFile(over)).toEqual({ problem: "projects.csvTooBig" });
  });

  it("refuses bytes that are not UTF-8 and reports a syntax error as its text", async () => {
    const latin1 = new Blob([new TextEncoder().encode(HEADER), new Uint8Array([0x61, 0x2c, 0xe8, 0x0a])]);
    expect(await readProjectCsvFile(latin1)).toEqual({ problem: "projects.utf8Invalid" });
    const broken = await readProjectCsvFile(new Blob([HEADER + 'a,"open']));
    expect(broken).toMatchObject({ translated: true, problem: expect.stringContaining("campo quotato non chiuso") });
    expect(csvImportReady(broken)).toBe(false);
  });
});
