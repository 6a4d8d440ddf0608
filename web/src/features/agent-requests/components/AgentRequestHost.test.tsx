import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { clearSessionAgentRequests, trackAgentRequestEvent } from "@/features/agents";
import { installFakeShell } from "@/test/fakeShell";
import { AgentRequestHost } from "./AgentRequestHost";

const ask = (requestId: string, request: unknown) =>
  act(() => trackAgentRequestEvent({ type: "request", sessionKey: "s1", requestId, request }));

function answeringShell(fail = false) {
  const shell = installFakeShell("main");
  const answers: unknown[] = [];
  shell.handle("pi_respond_request", (args) => {
    answers.push(args);
    if (fail) throw new Error("host gone");
    return null;
  });
  return answers;
}

afterEach(() => act(() => clearSessionAgentRequests("s1")));

describe("agent request dialog", () => {
  it("shows the oldest request, answers its typed form, and moves to the next when it is resolved", async () => {
    const answers = answeringShell();
    render(<AgentRequestHost />);
    ask("r1", {
      kind: "mcp",
      params: {
        serverName: "tracker",
        mode: "form",
        requestedSchema: {
          properties: { count: { type: "integer", title: "Count" }, ok: { type: "boolean" }, note: { type: "string" } },
          required: ["count"],
        },
      },
    });
    ask("r2", { kind: "questions", params: { questions: [{ id: "q", question: "Which one?" }] } });
    expect(screen.getByText("Richiesta da tracker")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Count *"), { target: { value: "42" } });
    fireEvent.change(screen.getByLabelText("ok"), { target: { value: "false" } });
    fireEvent.click(screen.getByRole("button", { name: "Approva" }));
    await waitFor(() => expect(answers).toHaveLength(1));
    expect(answers[0]).toEqual({
      sessionKey: "s1",
      requestId: "r1",
      answer: { action: "accept", content: { count: 42, ok: false }, answers: {} },
    });
    expect(screen.getByText("Richiesta da tracker")).toBeTruthy();

    act(() => trackAgentRequestEvent({ type: "request_resolved", sessionKey: "s1", requestId: "r1" }));
    expect(screen.getByText("Which one?")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Rifiuta" })).toBeNull();
    expect(screen.getByRole("button", { name: "Continua" })).toBeTruthy();
  });

  it("keeps the dialog with the error when the answer fails, and disables accept for an unsupported form", async () => {
    answeringShell(true);
    render(<AgentRequestHost />);
    ask("r1", { kind: "mcp", params: { mode: "url", url: "ftp://files" } });
    expect(screen.getByText(/non ancora supportato/)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Approva" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Rifiuta" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("host gone"));
    expect(screen.getByRole("dialog")).toBeTruthy();
  });
});
