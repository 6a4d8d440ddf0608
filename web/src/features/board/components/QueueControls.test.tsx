import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { QueueControls } from "./QueueControls";

function show(props: Partial<Parameters<typeof QueueControls>[0]>) {
  render(
    <LocaleProvider>
      <QueueControls
        running={false}
        busy={false}
        queuedCount={2}
        onRun={vi.fn()}
        onStop={vi.fn()}
        remote={null}
        {...props}
      />
    </LocaleProvider>,
  );
  return screen.getByRole("button");
}

describe("the queue button on this computer", () => {
  it.each([
    ["with queued tasks", {}, "Run queue (2)", false],
    ["with no queueable task", { queuedCount: 0 }, "Run queue (0)", true],
    ["without the project's folder", { compact: true, localDisabled: true }, "Queue (2)", true],
    ["while busy", { busy: true }, "Run queue (2)", true],
    ["while the queue runs", { running: true, compact: true }, "Stop", false],
  ])("%s", (_, props, label, disabled) => {
    const button = show(props);
    expect(button.textContent?.trim()).toBe(label);
    expect((button as HTMLButtonElement).disabled).toBe(disabled);
  });
});
