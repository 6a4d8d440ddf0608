import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import type { PickerAnswer, PickerRequest } from "../model/agentChoice";
import { hasRunnerPicker, pickRunnerOrModel } from "@/features/runners";
import { RunnerPickerHost } from "./RunnerPickerHost";
import { codexProvider } from "../model/catalogFixture";

const catalog: AgentCatalog = { available: true, providers: [codexProvider] };

const request: PickerRequest = {
  agent: { id: "a1", name: "Dev", avatar: null, provider: "gemini", model: "pro" },
  initial: null,
  reason: "provider-missing",
  catalog,
  runners: [
    {
      id: "r1",
      label: "PC di Bea",
      platform: "Linux",
      ownerName: "Bea",
      models: [{ agentName: "Dev", provider: "gemini", model: "pro" }],
    },
  ],
  provider: "gemini",
};

function ask(next: PickerRequest = request): Promise<PickerAnswer> {
  let answer!: Promise<PickerAnswer>;
  act(() => {
    answer = pickRunnerOrModel(next);
  });
  return answer;
}

describe("the runner picker", () => {
  it("is registered while mounted and answers a teammate's computer", async () => {
    const view = render(<RunnerPickerHost />);
    expect(hasRunnerPicker()).toBe(true);
    const answer = ask();
    expect(screen.getByText("Bea · Linux")).toBeTruthy();
    expect(screen.getByText("Dev: gemini/pro")).toBeTruthy();
    fireEvent.click(screen.getByTestId("picker-runner"));
    expect(await answer).toEqual({ kind: "runner", runner: request.runners[0] });
    view.unmount();
    expect(hasRunnerPicker()).toBe(false);
  });

  it("runs here with the selected model and the remember switch", async () => {
    render(<RunnerPickerHost />);
    const answer = ask();
    fireEvent.click(screen.getByRole("switch", { name: "Salva come mia configurazione per Dev" }));
    fireEvent.click(screen.getByRole("button", { name: "Esegui qui" }));
    expect(await answer).toEqual({ kind: "model", model: { provider: "codex", model: "gpt" }, remember: true });
  });

  it("answers a pending request with nothing when a new one comes, and nothing on cancel", async () => {
    render(<RunnerPickerHost />);
    const first = ask();
    const second = ask({ ...request, agent: { ...request.agent!, name: "Tester" } });
    expect(await first).toBeNull();
    expect(screen.getByText("Come eseguo Tester?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Annulla" }));
    expect(await second).toBeNull();
  });
});
