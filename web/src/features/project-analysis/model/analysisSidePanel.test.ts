import { describe, expect, it } from "vitest";
import type { AnalysisDocument } from "./analysisDocument";
import { analysisFixture } from "./analysisFixture";
import { preferredSidePanel } from "./analysisSidePanel";

function analysisWith(edit: { status: AnalysisDocument["status"]; open: boolean; requirements: boolean }) {
  const analysis = analysisFixture();
  const decisions = analysis.decisions.map((decision) =>
    edit.open ? decision : { ...decision, status: "resolved" as const, response: "Euro" },
  );
  return {
    ...analysis,
    status: edit.status,
    decisions,
    requirements: edit.requirements ? analysis.requirements : [],
  };
}

describe("the side panel the analysis page opens on", () => {
  it.each([
    ["none while a decision waits", { status: "awaiting_decisions", open: true, requirements: true }, null],
    ["the workflow while analyzing", { status: "analyzing", open: false, requirements: true }, "workflow"],
    ["the workflow without requirements", { status: "draft", open: false, requirements: false }, "workflow"],
    ["the assistant once ready", { status: "ready_for_planning", open: false, requirements: true }, "assistant"],
  ] as const)("%s", (_name, edit, panel) => {
    expect(preferredSidePanel(analysisWith(edit))).toBe(panel);
  });
});
