import { describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";
import { installFakeShell } from "@/test/fakeShell";
import {
  cleanAgentErrorText,
  combineTextWithError,
  getPendingAgentRequests,
  isTransportFailureText,
  rewriteQualityControlError,
  runAgentTurn,
  subscribePendingAgentRequests,
  type AgentEvent,
} from ".";

const KEY = "turn-1";

// A desktop shell whose pi_prompt plays `events` on "pi-event" and then answers `answer`.
function desktopPlaying(events: AgentEvent[], answer: unknown) {
  const fake = installFakeShell();
  fake.handle("pi_prompt", async () => {
    for (const event of events) fake.deliver("pi-event", event);
    if (answer instanceof Error) throw answer.message;
    return answer;
  });
  return fake;
}

const keyed = (type: string, fields: Partial<AgentEvent> = {}): AgentEvent => ({ type, sessionKey: KEY, ...fields });

describe("runAgentTurn in the desktop application", () => {
  const cases: Array<{ name: string; events: AgentEvent[]; answer: unknown; resolves?: string; rejects?: string }> = [
    {
      name: "ok answer wins, trimmed",
      events: [keyed("error", { text: "x" })],
      answer: { ok: true, text: "  fatto\n " },
      resolves: "fatto",
    },
    { name: "ok false without error", events: [], answer: { ok: false }, rejects: translate("errors.agentIncomplete") },
    {
      name: "ok false with error",
      events: [],
      answer: { ok: false, error: "Modello rifiutato" },
      rejects: "Modello rifiutato",
    },
    {
      name: "streamed text then done, no final",
      events: [keyed("text_delta", { text: "ciao" }), keyed("done")],
      answer: null,
      resolves: "",
    },
    {
      name: "final without done",
      events: [keyed("final", { text: "risposta" })],
      answer: null,
      rejects: translate("errors.agentNoResult"),
    },
    {
      name: "empty error event that is not an error",
      events: [keyed("error", { text: " ", isError: false }), keyed("final", { text: "ok" }), keyed("done")],
      answer: null,
      resolves: "ok",
    },
    {
      name: "transport failure error event",
      events: [
        keyed("text_delta", { text: "a" }),
        keyed("error", { text: " Bridge connection lost. " }),
        keyed("done"),
      ],
      answer: null,
      rejects: "Bridge connection lost.",
    },
    {
      name: "error flagged without text",
      events: [keyed("error", { isError: true }), keyed("done")],
      answer: null,
      rejects: translate("errors.agentRun"),
    },
    {
      name: "an answer quoting a transport message is still an answer",
      events: [keyed("final", { text: "Il log dice: network connection lost" }), keyed("done")],
      answer: null,
      resolves: "Il log dice:",
    },
    {
      name: "a keyless error or done decides nothing",
      events: [{ type: "error", text: "login fallito" }, { type: "done" }],
      answer: null,
      rejects: translate("errors.agentNoResult"),
    },
    { name: "tools used, no text", events: [keyed("tool_execution_start"), keyed("done")], answer: null, resolves: "" },
    {
      name: "the command itself fails",
      events: [],
      answer: new Error("Connessione agli agenti interrotta"),
      rejects: "Connessione agli agenti interrotta",
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const fake = desktopPlaying(c.events, c.answer);
      const turn = runAgentTurn({ sessionKey: KEY, message: "x" });
      if (c.rejects !== undefined) await expect(turn).rejects.toThrow(c.rejects);
      else await expect(turn).resolves.toBe(c.resolves);
      expect(fake.listenerCount("pi-event")).toBe(0);
    });
  }

  it("passes on its own session's events and keyless ones, and the default watchdog texts", async () => {
    const fake = desktopPlaying(
      [
        keyed("text_delta", { text: "a" }),
        { type: "text_delta", sessionKey: "other", text: "b" },
        { type: "activity", label: "globale" },
      ],
      { ok: true, text: "a" },
    );
    const seen: AgentEvent[] = [];
    await runAgentTurn({ sessionKey: KEY }, (event) => seen.push(event));
    expect(seen.map((event) => event.text ?? event.label)).toEqual(["a", "globale"]);
    const input = fake.calls.find((call) => call.command === "pi_prompt")?.args.input as Record<string, unknown>;
    expect(input.watchdogMessages).toEqual({
      promptTimeout: translate("errors.agentPromptInactive"),
      toolTimeout: translate("errors.agentToolInactive"),
      retrying: translate("errors.agentRetryingAfterInactivity"),
    });
    await runAgentTurn({ sessionKey: KEY, watchdogMessages: { promptTimeout: "mio" } });
    const second = fake.calls.filter((call) => call.command === "pi_prompt")[1].args.input as Record<string, unknown>;
    expect(second.watchdogMessages).toEqual({ promptTimeout: "mio" });
  });

  it("tracks a question once and clears the session's questions at the end", async () => {
    const request = { kind: "questions", prompt: "Quale colore?" };
    const snapshots: number[] = [];
    const stop = subscribePendingAgentRequests((list) => snapshots.push(list.length));
    const fake = installFakeShell();
    let during = -1;
    fake.handle("pi_prompt", async () => {
      fake.deliver("pi-event", keyed("request", { requestId: "r1", request }));
      fake.deliver("pi-event", keyed("request", { requestId: "r1", request }));
      fake.deliver("pi-event", { type: "request", sessionKey: "other", requestId: "r2", request });
      during = getPendingAgentRequests().length;
      return { ok: true, text: "" };
    });
    await runAgentTurn({ sessionKey: KEY });
    stop();
    expect(during).toBe(1);
    expect(getPendingAgentRequests()).toEqual([]);
    expect(snapshots).toEqual([1, 0]);
  });
});

function streamOf(chunks: string[]): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      controller.close();
    },
  });
}

describe("runAgentTurn in a browser", () => {
  it("posts the prompt to /__pi and reads the streamed events", async () => {
    const records = [keyed("text_delta", { text: "ci" }), keyed("final", { text: "ciao" }), keyed("done")]
      .map((event) => `data: ${JSON.stringify(event)}\n\n`)
      .join("");
    const fetchMock = vi.fn(
      async () => new Response(streamOf([records.slice(0, 17), records.slice(17)]), { status: 200 }),
    );
    vi.stubGlobal("fetch", fetchMock);
    const seen: string[] = [];
    await expect(
      runAgentTurn({ sessionKey: KEY, message: "x" }, (event) => seen.push(String(event.type))),
    ).resolves.toBe("ciao");
    expect(seen).toEqual(["text_delta", "final", "done"]);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("/__pi");
    expect(JSON.parse(String(init.body))).toMatchObject({ method: "prompt", sessionKey: KEY, message: "x" });
    vi.unstubAllGlobals();
  });

  it("rejects with the start failure when the service does not stream", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("no", { status: 503 })),
    );
    await expect(runAgentTurn({ sessionKey: KEY })).rejects.toThrow(translate("errors.agentStartFailed"));
    vi.unstubAllGlobals();
  });
});

describe("agent error texts", () => {
  it("cleans transport noise out of agent text", () => {
    const cases: Array<[string, string]> = [
      ["Risposta [Error: socket hang up] finale", "Risposta  finale"],
      ["Bridge connection lost. Riprovo", "Riprovo"],
      ["riga\nConnect error: ECONNRESET dopo\naltro", "riga\n\naltro"],
      ["Fine. Error (retries exhausted).", "Fine."],
      ["uno\n  Error:  \n\n\n\ndue", "uno\n\ndue"],
      ["RESOURCE_EXHAUSTED quota", ""],
    ];
    for (const [text, cleaned] of cases) expect(cleanAgentErrorText(text)).toBe(cleaned);
  });

  it.each([
    ["an untagged error is tagged", "Fatto.", new Error("quota finita"), "Fatto.\n\n[Error: quota finita]"],
    ["tags of both, once each", "Parziale [Error: a]", "[Error: a] [Error: b]", "Parziale\n\n[Error: a]\n[Error: b]"],
    ["an empty error adds nothing", "Fatto.", "", "Fatto."],
  ])("combines a text with an error: %s", (_case, text, error, expected) => {
    expect(combineTextWithError(text, error)).toBe(expected);
  });

  it("recognises transport failures and quality review failures", () => {
    expect(isTransportFailureText(new Error("Network connection lost"))).toBe(true);
    expect(isTransportFailureText({ message: "x retries exhausted" })).toBe(true);
    expect(isTransportFailureText("Il modello ha risposto")).toBe(false);
    expect(isTransportFailureText(null)).toBe(false);
    expect(rewriteQualityControlError("Quality control: unresolved defects after bounded review\n- a")).toBe(
      `${translate("errors.agentQualityReviewFailed")}\n- a`,
    );
    expect(rewriteQualityControlError("Quality control: correction made no progress; unresolved defects remain")).toBe(
      translate("errors.agentQualityReviewFailed"),
    );
    expect(rewriteQualityControlError("Quality control: other")).toBe("Quality control: other");
  });
});
