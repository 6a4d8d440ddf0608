import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";

const session = vi.hoisted(() => ({ token: "access-token" as string | null }));
vi.mock("./client", () => ({
  backendConfig: { url: "http://127.0.0.1:9", publishableKey: "sb_publishable_test" },
  currentAccessToken: async () => session.token,
}));

const rawRest = await import("./rawRest");

const fetchMock = vi.fn<(input: RequestInfo | URL, init?: RequestInit) => Promise<Response>>();
beforeEach(() => {
  session.token = "access-token";
  fetchMock.mockReset();
  fetchMock.mockImplementation(async () => new Response(null, { status: 204 }));
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

describe("keepalive calls", () => {
  it.each([
    ["end_direct_call", () => rawRest.endDirectCallOnExit("call-1"), { p_call_id: "call-1", p_status: "ended" }],
    ["leave_group_call", () => rawRest.leaveGroupCallOnExit("room-1"), { p_room_id: "room-1", p_user_id: null }],
    [
      "leave_app_presence",
      () => rawRest.leaveAppPresenceOnExit({ accountId: "acc", sessionId: "ses", joinNonce: "non" }),
      { p_account_id: "acc", p_session_id: "ses", p_join_nonce: "non" },
    ],
    ["release_desktop_runner", () => rawRest.releaseDesktopRunnerOnExit("dev-1"), { p_device_id: "dev-1" }],
  ])("%s posts its body with keepalive and the session's headers", async (name, send, body) => {
    await send();
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`http://127.0.0.1:9/rest/v1/rpc/${name}`);
    expect(init).toMatchObject({ method: "POST", keepalive: true });
    expect(JSON.parse(String(init?.body))).toEqual(body);
    expect(init?.headers).toEqual({
      "Content-Type": "application/json",
      apikey: "sb_publishable_test",
      Authorization: "Bearer access-token",
    });
  });

  it("is skipped without a session", async () => {
    session.token = null;
    await rawRest.endDirectCallOnExit("call-1");
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("ignores every failure", async () => {
    fetchMock.mockRejectedValue(new TypeError("Failed to fetch"));
    await expect(rawRest.leaveGroupCallOnExit("room-1")).resolves.toBeUndefined();
    fetchMock.mockResolvedValue(new Response("{}", { status: 500 }));
    await expect(rawRest.leaveGroupCallOnExit("room-1")).resolves.toBeUndefined();
  });
});

describe("fetchRpcWithPriority", () => {
  it("passes signal and priority and returns the JSON answer", async () => {
    fetchMock.mockResolvedValue(new Response(JSON.stringify({ nodes: [1] }), { status: 200 }));
    const controller = new AbortController();
    const answer = await rawRest.fetchRpcWithPriority(
      "office_memory_global_read",
      { p_account_id: "acc" },
      { signal: controller.signal, priority: "low" },
    );
    expect(answer).toEqual({ nodes: [1] });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:9/rest/v1/rpc/office_memory_global_read");
    expect(init).toMatchObject({ signal: controller.signal, priority: "low" });
    expect(init?.keepalive).toBeUndefined();
  });

  it.each([
    [
      "the backend's message",
      new Response(JSON.stringify({ message: "Non fai parte di questo account." }), {
        status: 403,
        statusText: "Forbidden",
      }),
      "Non fai parte di questo account.",
    ],
    [
      "the status text without a message",
      new Response("oops", { status: 502, statusText: "Bad Gateway" }),
      "Bad Gateway",
    ],
  ])("throws %s on a refusal", async (_, response, text) => {
    fetchMock.mockResolvedValue(response);
    await expect(rawRest.fetchRpcWithPriority("office_memory_global_read", {})).rejects.toThrow(text);
  });

  it("refuses without a session", async () => {
    session.token = null;
    await expect(rawRest.fetchRpcWithPriority("office_memory_global_read", {})).rejects.toThrow(
      translate("errors.sessionExpiredShort"),
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
