import { describe, expect, it } from "vitest";
import { BLANK_LINE_RECORDS, readAgentEventStream } from "@/platform/shell/agentHost";
import {
  applyTranscriptEvent,
  clearSessionAgentRequests,
  createAgentTurnCollector,
  getPendingAgentRequests,
  trackAgentRequestEvent,
  type AgentEvent,
  type TranscriptEntry,
} from ".";

// One line per event as the agent host writes them (a data file of the host,
// not code); the host's own tests check that a real host emits exactly these.
const fixtureFiles = import.meta.glob("../../../../agent-host/test/fixtures/events.jsonl", {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;
const fixture = Object.values(fixtureFiles)[0] ?? "";
const lines = fixture.split("\n").filter((line) => line.trim() !== "");
const hostEvents = lines.map((line) => JSON.parse(line) as AgentEvent);

// What this UI does with each event type the host emits. A type missing here
// is one the host started sending without the UI deciding what it means.
const HANDLED_BY = {
  start: "ignored",
  provider_started: "ignored",
  message_start: "transcript",
  text_delta: "transcript",
  thinking_delta: "transcript",
  tool_execution_start: "collector",
  tool_execution_end: "transcript",
  activity: "transcript",
  activity_end: "transcript",
  document_checkpoint: "document runs",
  generated_image: "creative table",
  memory_sources: "memory activity",
  request: "requests",
  request_resolved: "requests",
  final: "transcript",
  cli_latency: "ignored",
  done: "collector",
  error: "transcript",
  login_url: "login",
  login_output: "login",
} as const;

function streamed(text: string): ReadableStream<Uint8Array> {
  const bytes = new TextEncoder().encode(text);
  // Small chunks, so records and multi-byte letters arrive split.
  return new ReadableStream({
    start(controller) {
      for (let at = 0; at < bytes.length; at += 7) controller.enqueue(bytes.slice(at, at + 7));
      controller.close();
    },
  });
}

function playTurn(sessionKey: string) {
  const collector = createAgentTurnCollector();
  let transcript: TranscriptEntry[] = [];
  let mostPending = 0;
  for (const event of hostEvents.filter((candidate) => candidate.sessionKey === sessionKey)) {
    collector.add(event);
    trackAgentRequestEvent(event);
    mostPending = Math.max(mostPending, getPendingAgentRequests().length);
    transcript = applyTranscriptEvent(transcript, event);
  }
  const pendingAtEnd = getPendingAgentRequests().length;
  clearSessionAgentRequests(sessionKey);
  return { outcome: collector.outcome(), transcript, mostPending, pendingAtEnd };
}

describe("the agent host's events", () => {
  it("are every one a type this UI handles", () => {
    expect(hostEvents.filter((event) => !Object.hasOwn(HANDLED_BY, String(event.type)))).toEqual([]);
  });

  it("come through the browser road's stream as the host wrote them", async () => {
    const read: unknown[] = [];
    const body = lines.map((line) => `data: ${line}\n\n`).join("");
    await readAgentEventStream(streamed(body), BLANK_LINE_RECORDS, (event) => {
      read.push(event);
    });
    expect(read).toEqual(hostEvents);
  });

  it("make a transcript and an outcome of an answered turn", () => {
    const turn = playTurn("turn-1");
    expect(turn.outcome).toEqual({ ok: true, text: "Colore scelto: verde." });
    expect(turn.transcript).toEqual([
      { kind: "text", text: "Colore scelto: verde." },
      { kind: "thinking", id: null, text: "Guardo la cartella." },
      { kind: "activity", label: "Preparo" },
    ]);
    expect([turn.mostPending, turn.pendingAtEnd]).toEqual([1, 0]);
  });

  it("fail a turn with the host's own text", () => {
    const turn = playTurn("turn-2");
    expect(turn.outcome).toEqual({ ok: false, reason: "Il modello non risponde." });
    expect(turn.transcript.at(-1)).toEqual({ kind: "error", text: "Il modello non risponde." });
  });
});
