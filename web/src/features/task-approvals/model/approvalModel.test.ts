import { describe, expect, it } from "vitest";
import type { TaskApproval } from "@/features/tasks";
import { parseAiReport } from "./aiReport";
import { panelAction, submitLabelKey } from "./panelAction";

function approval(change: { status?: string; inBacklog?: boolean; enabled?: boolean; required?: boolean } = {}) {
  return {
    approval_required: change.required ?? true,
    policy: { enabled: change.enabled ?? true, backlog_column: "awaiting_approval", approver_ids: ["boss"] },
    state: change.status ? { version: 2, status: change.status, approved_version: null, approver_ids: ["boss"] } : null,
    task: { status: change.inBacklog === false ? "da_fare" : "awaiting_approval", description: "x", name: "T" },
    project: { id: "p1", account_id: "a1" },
    events: [],
  } as unknown as TaskApproval;
}

describe("panelAction", () => {
  it.each([
    ["policy off", approval({ enabled: false, status: "pending" }), "boss", true, "none"],
    ["approval not required", approval({ required: false, status: "pending" }), "boss", true, "none"],
    ["no write permission", approval({ status: "pending" }), "boss", false, "none"],
    ["approver, pending", approval({ status: "pending" }), "boss", true, "approve"],
    [
      "approver, change to confirm",
      approval({ status: "verification_required", inBacklog: false }),
      "boss",
      true,
      "confirm",
    ],
    ["author, draft in the approval column", approval({ status: "draft" }), "bob", true, "request"],
    ["author, no state yet", approval(), "bob", true, "request"],
    ["author, changes requested", approval({ status: "changes_requested" }), "bob", true, "request"],
    ["author, pending", approval({ status: "pending" }), "bob", true, "none"],
    ["author, outside the approval column", approval({ status: "draft", inBacklog: false }), "bob", true, "none"],
  ])("%s", (_what, shown, userId, canWrite, expected) => {
    expect(panelAction(shown, { userId, canWrite }, "approve")).toBe(expected);
  });

  it("offers the approver's chosen decision and labels the button by it", () => {
    const action = panelAction(approval({ status: "pending" }), { userId: "boss", canWrite: true }, "changes");
    expect(action).toBe("changes");
    expect(submitLabelKey(action)).toBe("taskApproval.saveChanges");
    expect(submitLabelKey("none")).toBe("common.save");
  });
});

const REPORT = {
  summary: "Esiste in parte.",
  existing: { status: "partial", detail: "Il modulo c'è" },
  effort: { size: "small", detail: "Un'ora" },
  risks: [{ severity: "low", detail: "Nessuno serio" }],
  recommendations: ["Aggiungi un test"],
  evidence: [{ path: "src/form.ts", detail: "Il modulo" }],
};

describe("parseAiReport", () => {
  it.each([
    ["plain JSON", JSON.stringify(REPORT)],
    ["a json code fence", "```json\n" + JSON.stringify(REPORT) + "\n```"],
    ["a bare fence with spaces around", "  ```\n" + JSON.stringify(REPORT) + "\n```  "],
  ])("reads %s", (_what, answer) => {
    expect(parseAiReport(answer)).toEqual({ ok: true, report: REPORT });
  });

  it.each([
    ["text that is not JSON", "Ecco il parere: bene", "invalid_json"],
    ["no evidence", JSON.stringify({ ...REPORT, evidence: [] }), "incomplete"],
    ["nine risks", JSON.stringify({ ...REPORT, risks: Array(9).fill(REPORT.risks[0]) }), "incomplete"],
    ["a blank detail", JSON.stringify({ ...REPORT, existing: { status: "present", detail: "   " } }), "incomplete"],
    [
      "an unknown existing status",
      JSON.stringify({ ...REPORT, existing: { status: "maybe", detail: "x" } }),
      "incomplete",
    ],
  ])("refuses %s", (_what, answer, reason) => {
    expect(parseAiReport(answer)).toEqual({ ok: false, reason });
  });
});
