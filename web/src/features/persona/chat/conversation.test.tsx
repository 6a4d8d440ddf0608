import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import type { NotificationCentre } from "../updates/useNotificationCentre";
import { answerQuestion, questionText, type ConversationServices } from "./conversation";
import { PersonaChatPanel } from "./PersonaChatPanel";
import { useConversation } from "./useConversation";

const catalog = {
  available: true,
  defaultProvider: "scripted",
  defaultModel: "m1",
  providers: [{ id: "scripted", name: "S", authenticated: true, auth: {}, models: [{ id: "m1", name: "M1" }] }],
} as unknown as AgentCatalog;

function services(overrides: Partial<ConversationServices> = {}): ConversationServices {
  return {
    desktop: () => true,
    catalog: async () => catalog,
    runTurn: async (input) => `Ricevuto: ${String(input.message).split("\n")[0]}`,
    abort: async () => undefined,
    ...overrides,
  };
}

const noUpdates: NotificationCentre = {
  groups: [],
  unread: 0,
  loading: false,
  error: null,
  read: async () => undefined,
  readAll: async () => undefined,
  reload: () => undefined,
};

function ChatHarness({ given }: { given: ConversationServices }) {
  const conversation = useConversation("acc:user", given);
  return (
    <PersonaChatPanel
      view="chat"
      onView={() => undefined}
      conversation={conversation}
      updates={noUpdates}
      onClose={() => undefined}
    />
  );
}

describe("the persona's conversation", () => {
  it("cuts a question to 4000 characters", () => {
    expect(questionText(`  ${"a".repeat(5000)}`)).toHaveLength(4000);
  });

  it.each([
    { what: "outside the desktop application", given: { desktop: () => false }, error: "applicazione desktop" },
    {
      what: "without a default model",
      given: { catalog: async () => ({ ...catalog, defaultModel: "" }) as AgentCatalog },
      error: "Nessun modello predefinito",
    },
    { what: "with an empty answer", given: { runTurn: async () => "  " }, error: "Tobbin non ha dato una risposta." },
  ])("refuses $what", async ({ given, error }) => {
    await expect(answerQuestion("Ciao", [], "s", services(given))).rejects.toThrow(error);
  });

  it("sends the conversation so far beside the question, as data", async () => {
    const runTurn = vi.fn(async () => "Bene");
    await answerQuestion(
      "E domani?",
      [
        { id: "1", role: "user", text: "Che si fa oggi?" },
        { id: "2", role: "tobbin", text: "Errore", failed: true },
      ],
      "s",
      services({ runTurn }),
    );
    const input = (runTurn.mock.calls[0] as unknown as [Record<string, unknown>])[0];
    expect(input).toMatchObject({ provider: "scripted", model: "m1", mode: "ask", sessionKey: "s" });
    expect(input.message).toBe(
      `E domani?\n\n${JSON.stringify({ conversation: [{ role: "user", text: "Che si fa oggi?" }] })}`,
    );
  });

  it("a question typed in the panel is answered there, and a failure is shown as the persona's reply", async () => {
    let fail = false;
    const given = services({
      runTurn: async (input) => {
        if (fail) throw new Error("Agente non raggiungibile");
        return `Ricevuto: ${String(input.message).split("\n")[0]}`;
      },
    });
    render(<ChatHarness given={given} />);
    const box = screen.getByRole("textbox", { name: "Parla con Tobbin" });
    fireEvent.change(box, { target: { value: "Come va il progetto?" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(screen.getByText("Ricevuto: Come va il progetto?")).toBeTruthy(), { timeout: 5000 });
    expect(box).toHaveProperty("value", "");
    fail = true;
    fireEvent.change(box, { target: { value: "E ora?" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(screen.getByText("Agente non raggiungibile")).toBeTruthy(), { timeout: 5000 });
    expect(JSON.parse(window.localStorage.getItem("plinthwick:tobbin-conversation:acc:user") ?? "[]")).toHaveLength(4);
    await act(async () => fireEvent.click(screen.getByText("Cancella tutti i messaggi")));
    expect(screen.getByText("Chiedimi qualcosa sul lavoro dell’ufficio.")).toBeTruthy();
  });
});
