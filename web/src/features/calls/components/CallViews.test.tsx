import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Window } from "happy-dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { IDLE_CALL, type CallState } from "../model/callsController";
import { BROWSER_VALUE, CallsContext, type CallsContextValue } from "./callsContext";
import { CallViews } from "./CallViews";
import { cancelScreenSelection, pickScreenSource } from "../model/screenPicker";

const BOB = { id: "bob", name: "Bob", avatar: null, email: "bob@example.test" };
const call = (change: Partial<CallState>): CallState => ({ ...IDLE_CALL, callId: "c1", peer: BOB, ...change });

function show(value: Partial<CallsContextValue>) {
  const actions = {
    acceptCall: vi.fn(),
    rejectCall: vi.fn(),
    endCall: vi.fn(),
    setMicEnabled: vi.fn(),
  };
  render(
    <LocaleProvider>
      <CallsContext.Provider value={{ ...BROWSER_VALUE, available: true, ...actions, ...value }}>
        <CallViews />
      </CallsContext.Provider>
    </LocaleProvider>,
  );
  return actions;
}

describe("call views", () => {
  it("shows the ringing call's card with both answers", () => {
    const ringing = call({ phase: "ringing", role: "callee" });
    const actions = show({ ...ringing, calls: [ringing] });
    const card = screen.getByRole("dialog", { name: "Incoming call" });
    expect(card.textContent).toContain("Bob");
    fireEvent.click(screen.getByRole("button", { name: "Accept" }));
    fireEvent.click(screen.getByRole("button", { name: "Decline" }));
    expect(actions.acceptCall).toHaveBeenCalledOnce();
    expect(actions.rejectCall).toHaveBeenCalledOnce();
    expect(screen.queryByTestId("call-strip")).toBeNull();
  });

  it("shows a banner per call being placed whose cancel ends that call alone", () => {
    const placing = call({ phase: "calling", role: "caller" });
    const actions = show({ ...placing, calls: [placing], connectionActivity: "connecting" });
    expect(screen.getByText(/Calling · Bob/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(actions.endCall).toHaveBeenCalledWith("c1");
  });

  it("shows both tiles of a connected call, the peer's muted microphone, and the call's controls", () => {
    const connected = call({ phase: "connected", role: "caller", connection: "connected", peerMicEnabled: false });
    const actions = show({ ...connected, calls: [connected], micEnabled: true });
    expect(screen.getByTestId("call-tile-self")).toBeTruthy();
    expect(screen.getByTestId("call-tile-peer").querySelector('[aria-label="Microphone muted"]')).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Turn microphone off" }));
    expect(actions.setMicEnabled).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole("button", { name: "End call" }));
    expect(actions.endCall).toHaveBeenCalledWith();
    expect(screen.queryByRole("dialog", { name: "Incoming call" })).toBeNull();
  });

  describe("the screen picker", () => {
    afterEach(() => {
      cancelScreenSelection();
      delete window.__PLINTHWICK_SHELL__;
    });

    it("opens in the window whose share button was pressed and answers the source chosen there", async () => {
      window.__PLINTHWICK_SHELL__ = {
        label: "main",
        invoke: async (command) =>
          command === "native_screen_uses_system_picker" ? false : [{ id: "w1", kind: "window", title: "Editor" }],
        listen: async () => () => undefined,
        emit: async () => undefined,
        emitTo: async () => undefined,
        createChannel: () => ({ id: 1, close: () => undefined }),
        shell: async () => undefined,
      };
      // Another window's document, as the call cameras window's is.
      const other = new Window().document as unknown as Document;
      show({});
      let picked: Promise<unknown> = Promise.resolve();
      await act(async () => {
        picked = pickScreenSource(other);
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
      expect(screen.queryByRole("dialog")).toBeNull();
      const dialog = within(other.body).getByRole("dialog", { name: "Share screen" });
      fireEvent.click(within(dialog).getByRole("button", { name: /Editor/ }));
      await expect(picked).resolves.toMatchObject({ id: "w1" });
    });
  });
});
