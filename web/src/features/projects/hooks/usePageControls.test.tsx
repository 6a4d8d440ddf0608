import { fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useReportPageControls, type PageControls } from "@/features/board";
import { usePageControls } from "./usePageControls";

const NO_TASKS: never[] = [];

interface ViewState {
  canWrite?: boolean;
  canUndo?: boolean;
  canRedo?: boolean;
}

function setup(keysActive = true) {
  const undo = vi.fn();
  const redo = vi.fn();
  const seen: (PageControls | null)[] = [];
  function View({ state, report }: { state: ViewState; report: (c: PageControls | null) => void }) {
    useReportPageControls(
      report,
      {
        canWrite: true,
        canUndo: true,
        canRedo: true,
        multiSelectActive: false,
        tasks: NO_TASKS,
        loading: false,
        csvRows: NO_TASKS,
        ...state,
      },
      { undo: () => undo(), redo: () => redo(), createTask: () => undefined, openTask: () => undefined },
    );
    return <input aria-label="search" />;
  }
  function Frame({ state }: { state: ViewState | null }) {
    const page = usePageControls(keysActive);
    seen.push(page.controls);
    return state ? <View state={state} report={page.report} /> : null;
  }
  const view = render(<Frame state={{}} />);
  return { undo, redo, seen, rerender: (state: ViewState | null) => view.rerender(<Frame state={state} />), view };
}

describe("page controls reported by a view", () => {
  it("undoes and redoes with Ctrl or Cmd, Shift+Z or Y", () => {
    const { undo, redo } = setup();
    const cases = [
      { key: "z", ctrlKey: true, expected: "undo" },
      { key: "z", metaKey: true, expected: "undo" },
      { key: "Z", ctrlKey: true, shiftKey: true, expected: "redo" },
      { key: "z", metaKey: true, shiftKey: true, expected: "redo" },
      { key: "y", ctrlKey: true, expected: "redo" },
    ];
    for (const { expected, ...keys } of cases) {
      undo.mockClear();
      redo.mockClear();
      fireEvent.keyDown(document.body, keys);
      expect([undo.mock.calls.length, redo.mock.calls.length], JSON.stringify(keys)).toEqual(
        expected === "undo" ? [1, 0] : [0, 1],
      );
    }
  });

  it("leaves keys alone in text fields, without the modifier and with Alt", () => {
    const { undo, redo, view } = setup();
    fireEvent.keyDown(view.getByLabelText("search"), { key: "z", ctrlKey: true });
    fireEvent.keyDown(document.body, { key: "z" });
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true, altKey: true });
    expect(undo).not.toHaveBeenCalled();
    expect(redo).not.toHaveBeenCalled();
  });

  it("does nothing without history, write permission or on other views", () => {
    const blocked = setup();
    blocked.rerender({ canUndo: false, canRedo: false });
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    fireEvent.keyDown(document.body, { key: "y", ctrlKey: true });
    blocked.rerender({ canWrite: false });
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    expect(blocked.undo).not.toHaveBeenCalled();
    expect(blocked.redo).not.toHaveBeenCalled();
    blocked.view.unmount();

    const inactive = setup(false);
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    expect(inactive.undo).not.toHaveBeenCalled();
  });

  it("keeps the frame's state while the view re-renders unchanged, and clears it when the view goes", () => {
    const { seen, rerender } = setup();
    const reported = seen.at(-1);
    expect(reported?.canUndo).toBe(true);
    rerender({});
    rerender({});
    expect(seen.at(-1)).toBe(reported);
    rerender({ canUndo: false });
    expect(seen.at(-1)?.canUndo).toBe(false);
    rerender(null);
    expect(seen.at(-1)).toBeNull();
  });
});
