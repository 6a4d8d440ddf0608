import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OfficeRpcError } from "@/platform/backend";
import { LessonEditorDialog } from "./LessonEditorDialog";

const save = vi.hoisted(() => vi.fn());
vi.mock("../api/memoryApi", () => ({ saveProjectLesson: save }));

const initial = {
  title: "Migrazioni",
  situation: "Prima del rilascio",
  content: "Applica le migrazioni.",
  evidence: "Commento sull’attività “Menu”.",
  tags: ["db"],
  kind: "lesson" as const,
};
const source = { taskId: "t1", commentId: "c1" };

function open(onSaved = vi.fn()) {
  render(
    <LessonEditorDialog
      projectId="p1"
      initial={initial}
      current={null}
      source={source}
      onClose={vi.fn()}
      onSaved={onSaved}
    />,
  );
  return onSaved;
}

afterEach(() => save.mockReset());

describe("lesson editor", () => {
  it("saves the tags read at commas with the comment as its source", async () => {
    save.mockResolvedValue("l1");
    const onSaved = open();
    fireEvent.change(screen.getByLabelText("Argomenti separati da virgole *"), { target: { value: " a, ,b ,, c" } });
    fireEvent.click(screen.getByRole("button", { name: "Salva" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith("l1"));
    expect(save).toHaveBeenCalledWith("p1", { ...initial, tags: ["a", "b", "c"] }, source, null);
  });

  it.each([
    [
      "a comment remembered before",
      new OfficeRpcError("duplicate key", "23505"),
      "Questo commento è già stato salvato nella memoria del progetto.",
    ],
    [
      "an error with its own text",
      new Error("La lezione è cambiata nel frattempo."),
      "La lezione è cambiata nel frattempo.",
    ],
    ["an error without a text", new Error(""), "Impossibile salvare la conoscenza."],
  ])("shows %s, and any change clears it", async (_, failure, text) => {
    save.mockRejectedValue(failure);
    open();
    fireEvent.click(screen.getByRole("button", { name: "Salva" }));
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    fireEvent.change(screen.getByLabelText("Titolo *"), { target: { value: "Altro" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
