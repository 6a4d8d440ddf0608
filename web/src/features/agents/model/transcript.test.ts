import { describe, expect, it } from "vitest";
import { applyTranscriptEvent, type AgentEvent, type TranscriptEntry } from "..";

describe("applyTranscriptEvent", () => {
  it("builds a transcript from a turn's events", () => {
    const events: AgentEvent[] = [
      { type: "start" },
      { type: "message_start" },
      { type: "thinking_delta", text: "penso ", toolCallId: "t1" },
      { type: "thinking_delta", text: "ancora", toolCallId: "t1" },
      { type: "text_delta", text: "Cia" },
      { type: "text_delta", text: "o" },
      { type: "tool_execution_start", toolCallId: "c1", toolName: "read_file" },
      { type: "tool_execution_end", toolCallId: "c1", toolName: "read_file", isError: false, result: "..." },
      {
        type: "tool_execution_end",
        toolCallId: "c2",
        toolName: "list_files",
        isError: true,
        result: "Percorso fuori dalla cartella del run.",
      },
      { type: "activity", label: "Compilo" },
      { type: "final", text: "Ciao a tutti" },
      { type: "error", text: "  " },
      { type: "done" },
    ];
    const transcript = events.reduce<TranscriptEntry[]>(applyTranscriptEvent, []);
    expect(transcript).toEqual([
      { kind: "text", text: "Ciao a tutti" },
      { kind: "thinking", id: "t1", text: "penso ancora" },
      { kind: "toolError", id: "c2", name: "list_files", text: "Percorso fuori dalla cartella del run." },
      { kind: "activity", label: "Compilo" },
    ]);
  });
});
