import { describe, expect, it } from "vitest";
import {
  applyAgentEvent,
  cutDetail,
  readStoredSteps,
  resultText,
  stepFromEvent,
  toolStepLabel,
  type ActivityStep,
} from "./activitySteps";

describe("tool labels", () => {
  it.each([
    ["bash", { command: "npm test" }, "bash $ npm test"],
    [undefined, { command: "ls" }, "bash $ ls"],
    ["read", { file_path: "src/a.ts" }, "read src/a.ts"],
    ["edit", { target: "b.md" }, "edit b.md"],
    ["grep", { pattern: "TODO", path: "src" }, 'grep "TODO" src'],
    [undefined, { query: "x" }, 'search "x"'],
    ["fetch", {}, "fetch"],
    ["fetch", "not an object", "fetch"],
    ["fetch", { url: "u".repeat(300) }, `fetch ${JSON.stringify({ url: "u".repeat(300) }).slice(0, 180)}…`],
  ])("%s %j gives %s", (tool, args, label) => {
    expect(toolStepLabel(tool, args)).toBe(label);
  });
});

describe("result texts", () => {
  it.each([
    [null, ""],
    ["plain", "plain"],
    [42, "42"],
    [["a", "b"], "a\nb"],
    [{ text: "t" }, "t"],
    [{ content: [{ text: "c1" }, "c2"] }, "c1\nc2"],
    [{ stdout: "out", stderr: "err", output: "" }, "out\nerr"],
    [{ error: "boom" }, "boom"],
    [{ other: 1 }, '{\n  "other": 1\n}'],
  ])("%j reads as %j", (value, text) => {
    expect(resultText(value)).toBe(text);
  });
});

describe("steps from events", () => {
  it("names a failed test command and keeps the tool's output as detail", () => {
    const step = stepFromEvent({
      type: "tool_execution_end",
      isError: true,
      toolCallId: "t1",
      toolName: "bash",
      args: { command: "npm test" },
      result: { stdout: "1 failing" },
    });
    expect(step).toEqual({
      id: "t1",
      toolName: "bash",
      kind: "tool",
      label: "bash failed · npm test",
      detail: "1 failing",
      isError: true,
    });
  });

  it("cuts a 9 000-character detail to 8 000 and says how much was removed", () => {
    const cut = cutDetail("x".repeat(9000));
    expect(cut).toBe(`${"x".repeat(8000)}\n… truncated 1000 chars`);
  });

  it("shows nothing for silent events, successful tool ends and transport noise", () => {
    for (const type of ["text_delta", "message_start", "final", "done", "start"]) {
      expect(stepFromEvent({ type, label: "x" })).toBeNull();
    }
    expect(stepFromEvent({ type: "tool_execution_end", toolName: "bash" })).toBeNull();
    expect(stepFromEvent({ type: "error", detail: "Bridge connection lost" })).toBeNull();
    expect(stepFromEvent({ type: "error", detail: "quota" })).toEqual({
      kind: "status",
      label: "pi error",
      detail: "quota",
      isError: true,
    });
  });

  it("gathers reasoning into one step and replaces a tool step by its id", () => {
    let steps: ActivityStep[] = [];
    steps = applyAgentEvent(steps, { type: "thinking_delta", text: "Let me " });
    steps = applyAgentEvent(steps, {
      type: "tool_execution_start",
      toolCallId: "t1",
      toolName: "bash",
      args: { command: "make" },
    });
    steps = applyAgentEvent(steps, { type: "thinking_delta", text: "think." });
    steps = applyAgentEvent(steps, {
      type: "tool_execution_end",
      toolCallId: "t1",
      toolName: "bash",
      isError: true,
      args: { command: "make" },
      result: "error 2",
    });
    expect(steps).toEqual([
      { id: "thinking", kind: "reasoning", label: "Ragionamento", detail: "Let me think." },
      { id: "t1", toolName: "bash", kind: "tool", label: "bash failed · make", detail: "error 2", isError: true },
    ]);
  });

  it("reads stored steps back strictly", () => {
    expect(
      readStoredSteps([
        { label: "ok", kind: "tool", detail: "", isError: false },
        { label: "  " },
        { label: "odd", kind: "weird", isError: true },
        "junk",
      ]),
    ).toEqual([
      { label: "ok", kind: "tool" },
      { label: "odd", isError: true },
    ]);
  });
});
