import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const state = vi.hoisted(() => ({
  auth: { currentAccount: { id: "acc" } as { id: string } | null, user: { id: "u1" } as { id: string } | null },
  schedulerError: null as string | null,
  learningError: null as string | null,
  mounted: [] as string[],
  relaying: [] as string[],
}));
vi.mock("@/features/auth", () => ({ useAuth: () => state.auth }));
vi.mock("@/features/autonomy", () => ({
  useAutonomyScheduler: (accountId: string, userId: string) => {
    state.mounted.push(`${accountId}:${userId}`);
    return state.schedulerError;
  },
  useOfficeJobTicker: () => state.learningError,
  relayAutonomyWakes: (accountId: string) => {
    state.relaying.push(accountId);
    return () => state.relaying.splice(state.relaying.indexOf(accountId), 1);
  },
}));

const { TobbinAssistantProvider, useTobbinAssistant } = await import("./TobbinAssistantProvider");

function MissionError() {
  return <p data-testid="mission">{useTobbinAssistant().missionError ?? "none"}</p>;
}

describe("the persona assistant provider", () => {
  it("runs the scheduler and relays the wakes for the signed-in account, and shows the background loop's error, else the scheduler's", () => {
    const cases = [
      { scheduler: null, learning: null, shown: "none" },
      { scheduler: "Azioni autonome non disponibili.", learning: null, shown: "Azioni autonome non disponibili." },
      {
        scheduler: "Azioni autonome non disponibili.",
        learning: "Memoria non disponibile.",
        shown: "Memoria non disponibile.",
      },
    ];
    for (const { scheduler, learning, shown } of cases) {
      state.schedulerError = scheduler;
      state.learningError = learning;
      const { unmount } = render(
        <TobbinAssistantProvider>
          <MissionError />
        </TobbinAssistantProvider>,
      );
      expect(screen.getByTestId("mission").textContent).toBe(shown);
      expect(state.relaying).toEqual(["acc"]);
      unmount();
      expect(state.relaying).toEqual([]);
    }
    expect(new Set(state.mounted)).toEqual(new Set(["acc:u1"]));
  });

  it("runs no scheduler without a signed-in account", () => {
    state.mounted = [];
    state.auth = { currentAccount: null, user: { id: "u1" } };
    state.schedulerError = "Azioni autonome non disponibili.";
    render(
      <TobbinAssistantProvider>
        <MissionError />
      </TobbinAssistantProvider>,
    );
    expect(screen.getByTestId("mission").textContent).toBe("none");
    expect(state.mounted).toEqual([]);
    expect(state.relaying).toEqual([]);
  });
});
