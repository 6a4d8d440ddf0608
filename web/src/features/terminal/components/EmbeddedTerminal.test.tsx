import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeShell } from "@/test/fakeShell";
import { terminalOutput } from "@/test/terminalOutput";
import { EmbeddedTerminal, type EmbeddedTerminalHandle } from "./EmbeddedTerminal";

function terminalShell() {
  const fake = installFakeShell();
  const opens: Array<ReturnType<typeof deferred<string>>> = [];
  fake.handle("terminal_open", () => {
    const opened = deferred<string>();
    opens.push(opened);
    return opened.promise;
  });
  for (const command of ["terminal_write", "terminal_ack", "terminal_resize", "terminal_close"]) {
    fake.handle(command, () => null);
  }
  const callsOf = (command: string) => fake.calls.filter((call) => call.command === command).map((call) => call.args);
  return { fake, opens, callsOf };
}

describe("embedded terminal", () => {
  it("sends commands queued while starting once the shell runs, and passes output on", async () => {
    const { fake, opens, callsOf } = terminalShell();
    const ref = createRef<EmbeddedTerminalHandle>();
    const onData = vi.fn();
    render(<EmbeddedTerminal ref={ref} onData={onData} />);
    expect(screen.getByTestId("embedded-terminal")).toBeTruthy();
    act(() => ref.current!.run("echo one"));
    await waitFor(() => expect(opens).toHaveLength(1));
    act(() => ref.current!.run("echo two"));
    await act(async () => opens[0].resolve("term-1"));
    await waitFor(() =>
      expect(callsOf("terminal_write")).toEqual([
        { id: "term-1", data: "echo one\r" },
        { id: "term-1", data: "echo two\r" },
      ]),
    );
    act(() => fake.deliver("terminal-data", terminalOutput("term-1", "one\r\n")));
    expect(onData).toHaveBeenCalledWith("one\r\n");
    // A character cut across outputs reaches the listener once, whole.
    onData.mockClear();
    for (const bytes of [[0x61, 0xe2], [0x82], [0xac, 0x21]]) {
      act(() => fake.deliver("terminal-data", terminalOutput("term-1", new Uint8Array(bytes))));
    }
    expect(onData.mock.calls.map(([text]) => text)).toEqual(["a", "€!"]);
    act(() => ref.current!.run("echo three"));
    expect(callsOf("terminal_write").at(-1)).toEqual({ id: "term-1", data: "echo three\r" });
  });

  it("shows the end of the shell and reopens one on request", async () => {
    const { fake, opens, callsOf } = terminalShell();
    render(<EmbeddedTerminal />);
    await waitFor(() => expect(opens).toHaveLength(1));
    await act(async () => opens[0].resolve("term-1"));
    act(() => fake.deliver("terminal-exit", { id: "term-1", code: 0 }));
    expect(await screen.findByText("La shell è stata chiusa.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Riapri terminale" }));
    await waitFor(() => expect(opens).toHaveLength(2));
    await act(async () => opens[1].resolve("term-2"));
    await waitFor(() => expect(screen.queryByText("La shell è stata chiusa.")).toBeNull());
    expect(callsOf("terminal_close")).toEqual([{ id: "term-1" }]);
  });

  it("shows why the terminal could not be opened", async () => {
    const { opens } = terminalShell();
    render(<EmbeddedTerminal />);
    await waitFor(() => expect(opens).toHaveLength(1));
    await act(async () => opens[0].reject("Impossibile aprire il terminale: out of ptys"));
    expect(await screen.findByText("Impossibile aprire il terminale: out of ptys")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Riapri terminale" })).toBeTruthy();
  });

  it("cancel drops queued commands, closes the session and starts a fresh shell; unmount closes it", async () => {
    const { opens, callsOf } = terminalShell();
    const ref = createRef<EmbeddedTerminalHandle>();
    const view = render(<EmbeddedTerminal ref={ref} readOnly />);
    await waitFor(() => expect(opens).toHaveLength(1));
    await act(async () => opens[0].resolve("term-1"));
    act(() => ref.current!.cancel());
    await waitFor(() => expect(opens).toHaveLength(2));
    act(() => ref.current!.run("never sent"));
    act(() => ref.current!.cancel());
    await waitFor(() => expect(opens).toHaveLength(3));
    await act(async () => opens[2].resolve("term-3"));
    await act(async () => opens[1].resolve("term-2"));
    view.unmount();
    await waitFor(() => expect(callsOf("terminal_close")).toHaveLength(3));
    expect(callsOf("terminal_close")).toEqual(
      expect.arrayContaining([{ id: "term-1" }, { id: "term-2" }, { id: "term-3" }]),
    );
    expect(callsOf("terminal_write")).toEqual([]);
  });

  it.each([
    { readOnly: false, typed: [{ id: "term-1", data: "a" }] },
    { readOnly: true, typed: [] },
  ])("forwards keystrokes unless read-only ($readOnly)", async ({ readOnly, typed }) => {
    const { opens, callsOf } = terminalShell();
    render(<EmbeddedTerminal readOnly={readOnly} />);
    await waitFor(() => expect(opens).toHaveLength(1));
    await act(async () => opens[0].resolve("term-1"));
    await waitFor(() =>
      expect(screen.getByTestId("embedded-terminal").closest("[data-status]")?.getAttribute("data-status")).toBe(
        "running",
      ),
    );
    const keyboard = screen.getByTestId("embedded-terminal").querySelector("textarea")!;
    fireEvent.keyDown(keyboard, { key: "a", code: "KeyA", keyCode: 65 });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(callsOf("terminal_write")).toEqual(typed);
  });

  it("outside the desktop application shows a notice and opens nothing", () => {
    render(<EmbeddedTerminal />);
    expect(screen.getByText("Il terminale è disponibile nell’app desktop Plinthwick Office.")).toBeTruthy();
    expect(screen.queryByTestId("embedded-terminal")).toBeNull();
  });
});
