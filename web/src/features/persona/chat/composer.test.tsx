import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Composer } from "./Composer";
import type { Conversation } from "./useConversation";

const conversation = (desktop: boolean) =>
  ({
    desktop,
    busy: false,
    clearing: false,
    ask: vi.fn(async () => undefined),
    stop: vi.fn(),
  }) as unknown as Conversation;

function composer(state: Conversation, draft = "", onDraft = vi.fn()) {
  return <Composer conversation={state} draft={draft} onDraft={onDraft} label="Parla con Tobbin" placeholder="" />;
}

describe("the persona's composer", () => {
  it("is replaced by the desktop notice outside the desktop application", () => {
    render(composer(conversation(false)));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByText("La chat con Tobbin è disponibile nell’applicazione desktop.")).toBeTruthy();
  });

  it("sends the draft with Enter, keeps a new line with Shift+Enter, and sends nothing blank", () => {
    const state = conversation(true);
    const onDraft = vi.fn();
    const { rerender } = render(composer(state, "  ", onDraft));
    const box = screen.getByRole("textbox", { name: "Parla con Tobbin" });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(state.ask).not.toHaveBeenCalled();
    rerender(composer(state, "A che punto siamo?", onDraft));
    fireEvent.keyDown(box, { key: "Enter", shiftKey: true });
    expect(state.ask).not.toHaveBeenCalled();
    fireEvent.keyDown(box, { key: "Enter" });
    expect(state.ask).toHaveBeenCalledWith("A che punto siamo?");
    expect(onDraft).toHaveBeenCalledWith("");
  });
});
