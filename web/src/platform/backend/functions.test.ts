import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { FunctionsClient, FunctionsError } from "@supabase/functions-js";
import { translate } from "@/platform/i18n/translator";

// A real client whose HTTP goes to a scripted fetch, so the function
// errors are the library's own.
const wire = vi.hoisted(() => ({
  fetch: vi.fn<(input: RequestInfo | URL, init?: RequestInit) => Promise<Response>>(),
  token: { value: "access-token" as string | null },
}));
vi.mock("./client", async () => {
  const { createClient } = await import("@supabase/supabase-js");
  return {
    backendClient: createClient("http://127.0.0.1:9", "sb_publishable_test", {
      global: { fetch: (input: RequestInfo | URL, init?: RequestInit) => wire.fetch(input, init) },
    }),
    currentAccessToken: async () => wire.token.value,
  };
});

const { invokeOfficeAi, invokeWithSession } = await import("./functions");

function reply(status: number, body: unknown) {
  return new Response(typeof body === "string" ? body : JSON.stringify(body), {
    status,
    headers: { "Content-Type": typeof body === "string" ? "text/plain" : "application/json" },
  });
}

beforeEach(() => {
  wire.fetch.mockReset();
  wire.token.value = "access-token";
});

describe("invokeWithSession", () => {
  it("calls the function with the session's bearer token and returns its reply", async () => {
    wire.fetch.mockResolvedValue(reply(200, { invited: true }));
    await expect(invokeWithSession("invite-account-member", { email: "a@b.c" })).resolves.toEqual({ invited: true });
    const [url, init] = wire.fetch.mock.calls[0];
    expect(String(url)).toBe("http://127.0.0.1:9/functions/v1/invite-account-member");
    expect(new Headers(init?.headers).get("Authorization")).toBe("Bearer access-token");
    expect(init?.body).toBe(JSON.stringify({ email: "a@b.c" }));
  });

  it("refuses without a session and sends nothing", async () => {
    wire.token.value = null;
    await expect(invokeWithSession("invite-account-member", {})).rejects.toThrow(translate("errors.sessionExpired"));
    expect(wire.fetch).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the reply's error text",
      reply(400, { error: "Questa persona fa già parte dell'account." }),
      "Questa persona fa già parte dell'account.",
    ],
    [
      "an unauthorised reply as an expired session",
      reply(401, { error: "Non autorizzato" }),
      translate("errors.sessionExpired"),
    ],
    ["an empty error text as a failed operation", reply(500, { error: "" }), translate("errors.operationFailed")],
    [
      "a reply without JSON by the library's message",
      reply(502, "bad gateway"),
      "Edge Function returned a non-2xx status code",
    ],
    ["a successful reply carrying an error", reply(200, { error: "Invito non inviato" }), "Invito non inviato"],
  ])("throws %s", async (_, response, text) => {
    wire.fetch.mockResolvedValue(response);
    await expect(invokeWithSession("invite-account-member", {})).rejects.toThrow(text);
  });

  it("keeps the stable code a refusal sends beside its text", async () => {
    wire.fetch.mockResolvedValue(reply(422, { error: "The document is damaged", code: "damaged_document" }));
    await expect(invokeWithSession("analyze-project-document", {})).rejects.toMatchObject({
      message: "The document is damaged",
      code: "damaged_document",
    });
  });

  it.each([
    ["a JSON message", '{"error":"Limite giornaliero raggiunto"}', "Limite giornaliero raggiunto"],
    [
      "a quoted error value inside the message",
      'relay: {"status":502,"error":"Funzione \\"lenta\\""} end',
      'Funzione "lenta"',
    ],
    ["a plain message", "Relay Error invoking the Edge Function", "Relay Error invoking the Edge Function"],
  ])("takes the text of an error without a reply body from %s", async (_, message, text) => {
    vi.spyOn(FunctionsClient.prototype, "invoke").mockResolvedValueOnce({
      data: null,
      error: new FunctionsError(message),
      response: undefined,
    });
    await expect(invokeWithSession("invite-account-member", {})).rejects.toThrow(text);
  });
});

describe("invokeOfficeAi", () => {
  let info: MockInstance<typeof console.info>;
  beforeEach(() => {
    info = vi.spyOn(console, "info").mockImplementation(() => undefined);
  });
  afterEach(() => info.mockRestore());

  function recordedSample() {
    const call = info.mock.calls.find(([tag]: unknown[]) => tag === "[tobbin-latency]");
    return call?.[1] as { jobId: string; stage: string; outcome: string; durations: Record<string, number> };
  }

  it("records the round trip and the server's timings and returns the reply", async () => {
    wire.fetch.mockResolvedValue(
      reply(200, { answer: "ciao", _timing: { serverTotalMs: 0, modelMs: 12.4, label: "x", bad: null } }),
    );
    await expect(invokeOfficeAi({ action: "chat", jobId: "job-1" })).resolves.toMatchObject({ answer: "ciao" });
    const sample = recordedSample();
    expect(sample).toMatchObject({ jobId: "job-1", stage: "api", outcome: "completed" });
    expect(Object.keys(sample.durations).sort()).toEqual(
      ["chatRoundTripMs", "outsideHandlerMs", "server_modelMs", "server_serverTotalMs", "totalMs"].sort(),
    );
    expect(sample.durations.server_modelMs).toBe(12);
    expect(sample.durations.outsideHandlerMs).toBe(sample.durations.chatRoundTripMs);
  });

  it("keys the record by id, else background", async () => {
    wire.fetch.mockImplementation(async () => reply(200, {}));
    await invokeOfficeAi({ action: "summary", id: "req-7" });
    expect(recordedSample().jobId).toBe("req-7");
    info.mockClear();
    await invokeOfficeAi({ action: "summary" });
    expect(recordedSample().jobId).toBe("background");
  });

  it("throws the reply's error text, else the unavailable text, and records a failure", async () => {
    wire.fetch.mockResolvedValue(reply(429, { error: "Troppe richieste a Tobbin" }));
    await expect(invokeOfficeAi({ action: "chat" })).rejects.toThrow("Troppe richieste a Tobbin");
    expect(recordedSample().outcome).toBe("failed");
    wire.fetch.mockRejectedValue(new TypeError("Failed to fetch"));
    await expect(invokeOfficeAi({ action: "chat" })).rejects.toThrow(translate("errors.officeAiUnavailable"));
  });

  it("passes the caller's abort signal on", async () => {
    wire.fetch.mockResolvedValue(reply(200, {}));
    const controller = new AbortController();
    await invokeOfficeAi({ action: "chat" }, controller.signal);
    expect(wire.fetch.mock.calls[0][1]?.signal).toBe(controller.signal);
  });
});
