import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeShell } from "@/test/fakeShell";
import { terminalOutput } from "@/test/terminalOutput";
import { createTerminalClient } from "./terminalClient";

function openingShell() {
  const fake = installFakeShell();
  const opened = deferred<string>();
  fake.handle("terminal_open", () => opened.promise);
  for (const command of ["terminal_write", "terminal_ack", "terminal_resize", "terminal_close"]) {
    fake.handle(command, () => null);
  }
  return { fake, opened };
}

describe("terminal client", () => {
  it("replays its own output that came before the id, in order, and ignores other sessions", async () => {
    const { fake, opened } = openingShell();
    const onData = vi.fn();
    const client = createTerminalClient({ cols: 80, rows: 24, onData, onExit: vi.fn() });
    await vi.waitFor(() => expect(fake.listenerCount("terminal-data")).toBe(1));
    fake.deliver("terminal-data", terminalOutput("term-7", "$ "));
    fake.deliver("terminal-data", terminalOutput("term-2", "other"));
    fake.deliver("terminal-data", terminalOutput("term-7", "ready"));
    opened.resolve("term-7");
    const session = await client;
    fake.deliver("terminal-data", terminalOutput("term-7", "!"));
    fake.deliver("terminal-data", terminalOutput("term-2", "other"));
    expect(onData.mock.calls.map(([text]) => text)).toEqual(["$ ", "ready", "!"]);

    await session.write("ls\r");
    await session.resize(100, 30);
    await session.close();
    expect(fake.calls.slice(1)).toEqual([
      { command: "terminal_write", args: { id: "term-7", data: "ls\r" } },
      { command: "terminal_resize", args: { id: "term-7", cols: 100, rows: 30 } },
      { command: "terminal_close", args: { id: "term-7" } },
    ]);
    expect(fake.listenerCount("terminal-data")).toBe(0);
    expect(fake.listenerCount("terminal-exit")).toBe(0);
  });

  it("reports drawn output in batches, only once it is drawn, and nothing after the exit", async () => {
    const { fake, opened } = openingShell();
    const drawn: Array<() => void> = [];
    const client = createTerminalClient({
      cols: 80,
      rows: 24,
      onData: (_text, shown) => drawn.push(shown),
      onExit: vi.fn(),
    });
    opened.resolve("term-3");
    await client;
    const chunk = "x".repeat(50 * 1024);
    for (let n = 0; n < 6; n += 1) fake.deliver("terminal-data", terminalOutput("term-3", chunk));
    const acks = () => fake.calls.filter(({ command }) => command === "terminal_ack").map(({ args }) => args);
    expect(acks()).toEqual([]);
    for (const shown of drawn.splice(0, 3)) shown();
    expect(acks()).toEqual([{ id: "term-3", bytes: 3 * chunk.length }]);
    fake.deliver("terminal-exit", { id: "term-3", code: 0 });
    for (const shown of drawn.splice(0)) shown();
    expect(acks()).toHaveLength(1);
  });

  it("reports an exit that came before the id and stops listening", async () => {
    const { fake, opened } = openingShell();
    const onExit = vi.fn();
    const client = createTerminalClient({ cols: 80, rows: 24, onData: vi.fn(), onExit });
    await vi.waitFor(() => expect(fake.listenerCount("terminal-exit")).toBe(1));
    fake.deliver("terminal-exit", { id: "term-1", code: 3 });
    opened.resolve("term-1");
    await client;
    expect(onExit).toHaveBeenCalledExactlyOnceWith(3);
    expect(fake.listenerCount("terminal-exit")).toBe(0);
  });

  it("rejects with the open failure and leaves no listener", async () => {
    const fake = installFakeShell();
    fake.handle("terminal_open", () => {
      throw "Impossibile aprire il terminale: out of ptys";
    });
    await expect(createTerminalClient({ cols: 80, rows: 24, onData: vi.fn(), onExit: vi.fn() })).rejects.toThrow(
      "Impossibile aprire il terminale: out of ptys",
    );
    expect(fake.listenerCount("terminal-data")).toBe(0);
    expect(fake.listenerCount("terminal-exit")).toBe(0);
  });
});
