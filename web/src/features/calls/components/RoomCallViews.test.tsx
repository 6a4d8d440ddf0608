import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { CallCoordination, PRESENTATION_DEFAULTS, type RoomCallState } from "../model/callCoordination";
import { IDLE_CALL } from "../model/callsController";
import { BROWSER_VALUE, CallsContext, CoordinationContext } from "./callsContext";
import { RoomCallViews, WaitingStage } from "./RoomCallViews";

/** A room's published zone call as the panels see it, with recorded actions. */
function show(view: "controls" | "waiting", change: Partial<RoomCallState>) {
  const coordination = new CallCoordination();
  const room = {
    ...IDLE_CALL,
    ...PRESENTATION_DEFAULTS,
    proximity: true,
    zoneCallActive: true,
    phase: "connected",
    micEnabled: false,
    cameraEnabled: false,
    presentationPresenterSeated: true,
    calls: [],
    endCall: vi.fn(),
    setMicEnabled: vi.fn(),
    setPresentationHand: vi.fn(),
    setPresentationSpeaker: vi.fn(),
    savePresentationWaiting: vi.fn(async () => true),
    startPresentation: vi.fn(),
    ...change,
  } as RoomCallState;
  coordination.publish(room);
  render(
    <LocaleProvider>
      <CoordinationContext.Provider value={coordination}>
        <CallsContext.Provider value={{ ...BROWSER_VALUE, available: true, selfId: "me" }}>
          {view === "controls" ? <RoomCallViews /> : <WaitingStage />}
        </CallsContext.Provider>
      </CoordinationContext.Provider>
    </LocaleProvider>,
  );
  return room;
}

const running = { started: true, message: "", imagePath: null };
const mic = () => screen.getByRole("button", { name: "Turn microphone on" }) as HTMLButtonElement;

describe("room call views", () => {
  it.each([
    ["a viewer without the floor", "viewer", running, "someone", true],
    ["a viewer holding the floor", "viewer", running, "me", false],
    ["the presenter before the start", "presenter", { ...running, started: false }, null, true],
    ["the presenter once started", "presenter", running, null, false],
  ] as const)("locks the microphone of %s", (_case, role, stage, speaker, locked) => {
    show("controls", { presentationRole: role, presentationStage: stage, presentationSpeakerId: speaker });
    expect(mic().disabled).toBe(locked);
  });

  it("leaves a zone call without a presentation to the room's own view", () => {
    show("controls", { presentationRole: null });
    expect(screen.queryByTestId("zone-call-controls")).toBeNull();
  });

  it("lets a viewer raise a hand and the presenter give the floor to a raised hand", () => {
    const viewer = show("controls", {
      presentationRole: "viewer",
      presentationStage: running,
      presentationParticipants: [{ userId: "me", handRaised: false, speaking: false }],
    });
    fireEvent.click(screen.getByRole("button", { name: /Raise hand/ }));
    expect(viewer.setPresentationHand).toHaveBeenCalledWith(true);
    document.body.innerHTML = "";

    const presenter = show("controls", {
      presentationRole: "presenter",
      presentationStage: running,
      presentationParticipants: [{ userId: "ann", handRaised: true, speaking: false }],
      calls: [],
    });
    fireEvent.click(screen.getByRole("button", { name: /Give the floor/ }));
    expect(presenter.setPresentationSpeaker).toHaveBeenCalledWith("ann");
    expect(screen.getByRole("button", { name: /Viewer · Give the floor/ })).toBeTruthy();
  });

  it.each([
    ["the stored message", "Back in five", "Back in five"],
    ["the default text", "", "The presentation will start shortly."],
  ])("shows a waiting stage with %s to presenter and viewers alike", (_case, message, text) => {
    for (const role of ["viewer", "presenter"] as const) {
      show("waiting", { presentationRole: role, presentationStage: { started: false, message, imagePath: null } });
      expect(screen.getByTestId("presentation-waiting").textContent).toContain(text);
      expect(screen.queryByRole("button", { name: "Start presentation" }) !== null).toBe(role === "presenter");
      document.body.innerHTML = "";
    }
  });

  it("saves the presenter's message, and removes the image only while there is one", () => {
    const room = show("waiting", {
      presentationRole: "presenter",
      presentationStage: { started: false, message: "old", imagePath: "a/zone:z/me/x.png" },
    });
    fireEvent.change(screen.getByLabelText("Message for waiting viewers"), { target: { value: "new" } });
    fireEvent.click(screen.getByRole("button", { name: "Save message" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove image" }));
    expect(room.savePresentationWaiting).toHaveBeenNthCalledWith(1, "new", null, false);
    expect(room.savePresentationWaiting).toHaveBeenNthCalledWith(2, "new", null, true);
  });
});
