import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { readAgentEventStream, BLANK_LINE_RECORDS, LINE_RECORDS, postAgentHost } from "./agentHost";
import { callDesktopOnly, callDualPath, loginAgentProvider, sendAgentPrompt } from "./bridge";
import { desktopErrorCode } from "./desktop";
import { AGENT_HOST_METHODS } from "./commandContract.generated";
import { boardDragButtons, isOpenableUrl, loadComputerName, pickDirectory } from "./desktopCommands";

function streamOf(chunks: string[]): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      controller.close();
    },
  });
}

function mockFetch(response: Response) {
  const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => response);
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("method names of the browser road", () => {
  it.each([
    ["git_snapshot", "gitSnapshot"],
    ["pi_abort", "abort"],
    ["cleanup_task_worktree", "cleanupTaskWorktree"],
    ["pi_set_claude_remote_token", "setClaudeCodeRemoteToken"],
    ["pi_remove_claude_remote_token", "removeClaudeCodeRemoteToken"],
    ["pi_remote_credentials_status", "remoteCredentialsStatus"],
  ] as const)("%s → %s", (command, method) => {
    expect(AGENT_HOST_METHODS[command]).toBe(method);
  });
});

describe("the bridge in a browser", () => {
  it("posts an operation to /__pi with its parameters beside the method", async () => {
    const fetchMock = mockFetch(Response.json({ clean: true }));
    await expect(callDualPath("git_snapshot", { cwd: "/work/p" })).resolves.toEqual({ clean: true });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/__pi");
    expect(init?.method).toBe("POST");
    expect(new Headers(init?.headers).get("Content-Type")).toBe("application/json");
    expect(JSON.parse(String(init?.body))).toEqual({ method: "gitSnapshot", cwd: "/work/p" });
  });

  it.each([
    ["an empty error answer", "", "Agenti non disponibili"],
    ["an error answer with a text", "Cartella non trovata", "Cartella non trovata"],
  ])("rejects on %s", async (_, body, message) => {
    mockFetch(new Response(body, { status: 500 }));
    await expect(postAgentHost("gitSnapshot", { cwd: "/x" })).rejects.toThrow(message);
  });

  it("never sends the bridge back to a server that is not this computer", async () => {
    const fetchMock = mockFetch(Response.json({}));
    const location = vi
      .spyOn(window, "location", "get")
      .mockReturnValue(new URL("https://office.example.com/") as never);
    await expect(postAgentHost("prompt", { text: "secret" })).rejects.toThrow("Agenti non disponibili");
    location.mockRestore();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("answers desktop-only commands with their fixed values without any request", async () => {
    const fetchMock = mockFetch(Response.json({}));
    await expect(pickDirectory()).resolves.toBeNull();
    await expect(callDesktopOnly("git_ensure_repo")).resolves.toEqual({
      initialized: false,
      needsInitialization: false,
    });
    await expect(callDesktopOnly("mcp_set_credential")).rejects.toThrow("Le credenziali si salvano su questo computer");
    await expect(loadComputerName()).resolves.toBe("Questo computer");
    await expect(boardDragButtons()).rejects.toThrow("Trascinamento non disponibile in questa finestra");
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("yields each prompt event once and whole when chunks split records", async () => {
    const events: unknown[] = [];
    await readAgentEventStream(
      streamOf(['data: {"type":"text","te', 'xt":"ciao"}\n', '\ndata:  {"type":"done"}\n\n', "\n\n"]),
      BLANK_LINE_RECORDS,
      (event) => void events.push(event),
    );
    expect(events).toEqual([{ type: "text", text: "ciao" }, { type: "done" }]);
  });

  it("reads a last record that has no separator after it", async () => {
    const events: unknown[] = [];
    await readAgentEventStream(streamOf(['{"n":1}\n{"n"', ":2}"]), LINE_RECORDS, (event) => void events.push(event));
    expect(events).toEqual([{ n: 1 }, { n: 2 }]);
  });

  it("rejects with the connection-lost text when the answer is cut off", async () => {
    const events: unknown[] = [];
    let pulls = 0;
    const cut = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (pulls++ === 0) controller.enqueue(new TextEncoder().encode('data: {"type":"text"}\n\n'));
        else controller.error(new TypeError("network error"));
      },
    });
    await expect(readAgentEventStream(cut, BLANK_LINE_RECORDS, (event) => void events.push(event))).rejects.toThrow(
      "Connessione agli agenti interrotta",
    );
    expect(events).toEqual([{ type: "text" }]);
  });

  it("stops a login at its error event and rejects with the text", async () => {
    mockFetch(
      new Response(
        streamOf(['{"type":"url","url":"https://x"}\n{"type":"error","error":"Codice scaduto"}\n{"type":"late"}\n']),
      ),
    );
    const events: unknown[] = [];
    await expect(loginAgentProvider("claude", (event) => events.push(event))).rejects.toThrow("Codice scaduto");
    expect(events).toEqual([{ type: "url", url: "https://x" }]);
  });

  it("rejects a stream that does not start with its own text", async () => {
    mockFetch(new Response("", { status: 502 }));
    await expect(sendAgentPrompt({ sessionKey: "s" }, () => undefined)).rejects.toThrow("Impossibile avviare l’agente");
  });
});

describe("the bridge in the desktop application", () => {
  it("invokes the native command with the same arguments", async () => {
    const fake = installFakeShell();
    fake.handle("git_snapshot", (args) => ({ cwd: args.cwd }));
    await expect(callDualPath("git_snapshot", { cwd: "/p" })).resolves.toEqual({ cwd: "/p" });
    expect(fake.calls).toEqual([{ command: "git_snapshot", args: { cwd: "/p" } }]);
  });

  it("passes a native error text through as the rejection", async () => {
    const fake = installFakeShell();
    fake.handle("open_external_url", () => {
      throw "URL non consentito";
    });
    const { openExternalUrl } = await import("./desktopCommands");
    await expect(openExternalUrl("ftp://x")).rejects.toThrow("URL non consentito");
  });

  it("wraps the prompt input, hands on only its session's events and unsubscribes afterwards", async () => {
    const fake = installFakeShell();
    fake.handle("pi_prompt", (args) => {
      fake.deliver("pi-event", { sessionKey: "other", type: "text" });
      fake.deliver("pi-event", { sessionKey: "task-1", type: "text", text: "ok" });
      fake.deliver("pi-event", { type: "status" });
      return { ok: true, input: args.input };
    });
    const events: unknown[] = [];
    const answer = await sendAgentPrompt({ sessionKey: "task-1", message: "hi" }, (event) => events.push(event));
    expect(answer).toEqual({ ok: true, input: { sessionKey: "task-1", message: "hi" } });
    expect(events).toEqual([{ sessionKey: "task-1", type: "text", text: "ok" }, { type: "status" }]);
    expect(fake.listenerCount("pi-event")).toBe(0);
  });

  it("rejects an unsuccessful answer with its error or the translated fallback, unsubscribing too", async () => {
    const fake = installFakeShell();
    fake.handle("pi_prompt", () => ({ ok: false, error: "" }));
    await expect(sendAgentPrompt({ sessionKey: "s" }, () => undefined)).rejects.toThrow(
      "L’agente non ha completato la task",
    );
    fake.handle("pi_prompt", () => ({ ok: false, code: "aborted", error: "Esecuzione interrotta." }));
    const stopped = await sendAgentPrompt({ sessionKey: "s" }, () => undefined).catch((failure: unknown) => failure);
    expect(desktopErrorCode(stopped)).toBe("aborted");
    fake.handle("pi_login", () => ({ ok: false, error: "Provider sconosciuto" }));
    await expect(loginAgentProvider("x", () => undefined, { remote: true })).rejects.toThrow("Provider sconosciuto");
    expect(fake.calls.at(-1)).toEqual({ command: "pi_login", args: { providerId: "x", remote: true } });
    fake.handle("pi_login", () => Promise.reject("host exited"));
    await expect(loginAgentProvider("x", () => undefined)).rejects.toThrow("host exited");
    expect(fake.listenerCount("pi-event")).toBe(0);
  });

  it("filters login events by the login's session key", async () => {
    const fake = installFakeShell();
    fake.handle("pi_login", () => {
      fake.deliver("pi-event", { sessionKey: "login:claude", type: "mine-local" });
      fake.deliver("pi-event", { sessionKey: "login:remote:claude", type: "mine-remote" });
      return { ok: true };
    });
    const events: Array<{ type?: unknown }> = [];
    await loginAgentProvider("claude", (event) => events.push(event), { remote: true });
    expect(events.map((event) => event.type)).toEqual(["mine-remote"]);
  });

  it("falls back to the translated computer name when the native one is blank", async () => {
    const fake = installFakeShell();
    fake.handle("desktop_computer_name", () => "  studio-mac \n");
    await expect(loadComputerName()).resolves.toBe("studio-mac");
    fake.handle("desktop_computer_name", () => "   ");
    await expect(loadComputerName()).resolves.toBe("Questo computer");
  });
});

describe("links the system may open", () => {
  it.each([
    ["https://example.com/a", true],
    ["http://x", true],
    ["HTTPS://example.com", false],
    ["mailto:a@b.c", false],
    [" https://example.com", false],
    ["https://", false],
    ["http://exa mple.com", false],
    ["https://example.com/\u00a0", false],
  ])("%j → %s", (url, allowed) => {
    expect(isOpenableUrl(url)).toBe(allowed);
  });
});
