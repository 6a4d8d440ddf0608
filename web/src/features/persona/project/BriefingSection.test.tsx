import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { briefingSeen, briefingSeenScope, type BriefingState } from "./briefing";
import { BriefingSection } from "./BriefingSection";

const scope = { accountId: "acc", userId: "me", projectId: "p1" };
const seenScope = briefingSeenScope(scope);
const withBriefing = (generatedAt: string, extra: Partial<BriefingState> = {}): BriefingState => ({
  briefing: { content: "Due task in ritardo.", citations: [], generatedAt },
  updating: false,
  error: null,
  ...extra,
});
const section = (state: BriefingState) => <BriefingSection scope={scope} state={state} onNavigate={() => undefined} />;
const isOpen = () => (screen.getByTestId("project-briefing") as HTMLDetailsElement).open;

/** An observer that finds its element on screen as soon as it looks. */
class OnScreen {
  constructor(private readonly report: (entries: { isIntersecting: boolean }[]) => void) {}
  observe() {
    this.report([{ isIntersecting: true }]);
  }
  disconnect() {}
}

describe("the briefing section", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.stubGlobal("IntersectionObserver", OnScreen);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("starts open for a briefing not seen yet and marks it seen; a seen one starts closed", () => {
    writePersistedSetting(briefingSeen, "2026-12-09T08:00:00Z", seenScope);
    const { rerender } = render(section(withBriefing("2026-12-10T08:00:00Z")));
    expect(isOpen()).toBe(true);
    expect(readPersistedSetting(briefingSeen, seenScope)).toBe("2026-12-10T08:00:00Z");
    // the same briefing, drawn anew (another visit): already seen, so closed
    rerender(<div />);
    rerender(section(withBriefing("2026-12-10T08:00:00Z")));
    expect(isOpen()).toBe(false);
  });

  it("shows an earlier briefing with the newest job's error", () => {
    render(section(withBriefing("2026-12-10T08:00:00Z", { error: "Modello assente" })));
    expect(screen.getByText("Da verificare")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Modello assente");
    expect(screen.getByText("Due task in ritardo.")).toBeTruthy();
  });

  it("waits for the first briefing while none exists", () => {
    render(section({ briefing: null, updating: true, error: null }));
    expect(screen.getByText("In aggiornamento")).toBeTruthy();
    expect(screen.getByText("Primo resoconto in attesa di elaborazione da Tobbin.")).toBeTruthy();
    expect(isOpen()).toBe(false);
  });
});
