import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, stepArgs, type RecordedQuery } from "@/test/fakeBackend";
import type { ChatMessage } from "./conversation";

// The answer's autonomy action as the backend holds it: prepared until an update approves it.
let stored = { id: "action-1", action_index: 1, status: "prepared", run_status: null, result: null as unknown };
const tables = fakeTables((query: RecordedQuery) => {
  if (query.table !== "office_autonomy_actions") return { data: null, error: null };
  if (stepArgs(query, "update")) {
    const stillPrepared = query.steps.some(([method, ...args]) => method === "eq" && args[0] === "status");
    if (stillPrepared && stored.status === "prepared") stored = { ...stored, status: "ready" };
    return { data: null, error: null };
  }
  return { data: [stored], error: null };
});
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables),
}));

const { MessageActions } = await import("./MessageActions");

const TASK = "0f6c2a52-2222-4a4e-9d54-1f2a3b4c5d6e";
const PROJECT = "9d0c1a52-1111-4a4e-9d54-1f2a3b4c5d6e";
const message: ChatMessage = {
  id: "answer-1",
  role: "tobbin",
  text: "Ecco.",
  citations: [],
  createdAt: "2026-12-17T08:00:00Z",
  actions: [
    { type: "mission", projectId: PROJECT, goal: "Segui le fatture" },
    { type: "delegate", projectId: PROJECT, taskId: TASK, instruction: "Firma le note" },
  ],
};

describe("an answer's action that Autopilot prepared", () => {
  it("shows its state in place of the proposal, and approving it wakes the scheduler once", async () => {
    const woken = vi.fn();
    window.addEventListener("plinthwick-autonomy-action-ready", woken);
    render(<MessageActions accountId="account-1" message={message} onNavigate={() => undefined} />);

    const card = await screen.findByRole("region", { name: "Proposta di Autopilot: Avvio degli agenti" });
    expect(card.textContent).toContain("Firma le note");
    expect(card.textContent).toContain("Da approvare");
    // The action without an autonomy row keeps its own card.
    expect(screen.getByText("Segui le fatture")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Approva" }));
    await waitFor(() => expect(card.textContent).toContain("Approvata, in coda"));
    expect(screen.queryByRole("button", { name: "Approva" })).toBeNull();
    expect(woken).toHaveBeenCalledTimes(1);
    const approval = tables.queries.find((query) => stepArgs(query, "update"));
    expect(stepArgs(approval!, "update")).toEqual([{ approved: true, status: "ready" }]);
    window.removeEventListener("plinthwick-autonomy-action-ready", woken);
  });
});

describe("when an answer's autonomy actions are read again", () => {
  const reads = () =>
    tables.queries.filter((query) => query.table === "office_autonomy_actions" && !stepArgs(query, "update")).length;
  const setVisibility = (state: DocumentVisibilityState) =>
    act(() => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
      document.dispatchEvent(new Event("visibilitychange"));
    });
  const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

  it.each<[string, string, number]>([
    ["a queued action is read every 15 s", "ready", 2],
    ["a completed one only on a wake", "completed", 0],
  ])("%s; a wake from any window reads it at once", async (_, status, polls) => {
    stored = { ...stored, status };
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      const { unmount } = render(
        <MessageActions accountId="account-1" message={message} onNavigate={() => undefined} />,
      );
      await wait(1);
      const first = reads();
      for (let i = 0; i < 2; i += 1) await wait(15_500);
      expect(reads() - first).toBe(polls);

      await act(() => void window.dispatchEvent(new Event("plinthwick-tasks-changed")));
      await wait(1);
      expect(reads() - first).toBe(polls + 1);

      // hidden, nothing is read; shown again, it is read at once
      await setVisibility("hidden");
      await wait(1);
      const hidden = reads();
      for (let i = 0; i < 3; i += 1) await wait(15_500);
      expect(reads()).toBe(hidden);
      await setVisibility("visible");
      await wait(1);
      expect(reads()).toBe(hidden + 1);
      unmount();
    } finally {
      vi.useRealTimers();
      await setVisibility("visible");
      stored = { ...stored, status: "prepared" };
    }
  });
});
