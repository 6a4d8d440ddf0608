import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NotificationCentre } from "../updates/useNotificationCentre";
import { PersonaChatPanel, type PanelView } from "./PersonaChatPanel";
import type { Conversation } from "./useConversation";

const assistant = vi.hoisted(() => ({ missionError: null as string | null }));
vi.mock("@/features/assistant", () => ({ useTobbinAssistant: () => assistant }));

const idle = {
  messages: [],
  busy: false,
  clearing: false,
  loading: false,
  error: null,
  preview: null,
  progress: null,
  ask: async () => undefined,
  stop: () => undefined,
  clear: () => undefined,
} as unknown as Conversation;
const noUpdates = { groups: [], unread: 0, loading: false, error: null } as unknown as NotificationCentre;

function panel(view: PanelView) {
  return (
    <PersonaChatPanel
      view={view}
      onView={() => undefined}
      accountId="acc"
      conversation={idle}
      onNavigate={() => undefined}
      updates={noUpdates}
      onClose={() => undefined}
    />
  );
}

describe("the chat panel's mission error", () => {
  it("shows what stops the background work in the chat's notes, and nothing once it clears", () => {
    assistant.missionError = "Azioni autonome non disponibili.";
    const { rerender } = render(panel("chat"));
    expect(screen.getByRole("alert").textContent).toBe("Azioni autonome non disponibili.");
    rerender(panel("updates"));
    expect(screen.queryByText("Azioni autonome non disponibili.")).toBeNull();
    assistant.missionError = null;
    rerender(panel("chat"));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
