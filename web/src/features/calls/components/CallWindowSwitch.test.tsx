import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { IDLE_CALL, type CallState } from "../model/callsController";
import { BROWSER_VALUE, CallsContext, type CallsContextValue } from "./callsContext";
import { CallViews } from "./CallViews";

vi.mock("@/platform/shell/desktop", async (original) => ({
  ...(await original<object>()),
  isDesktopApp: () => true,
}));

const peer = (id: string) => ({ id, name: id, avatar: null, email: "" });
const connected = (callId: string, id: string): CallState => ({
  ...IDLE_CALL,
  callId,
  peer: peer(id),
  phase: "connected",
  connection: "connected",
});

describe("the call cameras window while a call grows into a group", () => {
  it("stays open through the switch, when for a moment no call is listed", () => {
    const opened: Array<{ closed: boolean }> = [];
    const open = vi.spyOn(window, "open").mockImplementation(() => {
      const win = { closed: false, close: () => void (win.closed = true) };
      opened.push(win);
      return win as unknown as Window;
    });
    const view = (value: Partial<CallsContextValue>) => (
      <LocaleProvider>
        <CallsContext.Provider value={{ ...BROWSER_VALUE, available: true, ...value }}>
          <CallViews />
        </CallsContext.Provider>
      </LocaleProvider>
    );
    const direct = connected("c1", "anna");
    const { rerender } = render(view({ ...direct, calls: [direct] }));
    // The direct call ended as moved; the room's people are not shown yet.
    rerender(view({ ...IDLE_CALL, calls: [], connectionActivity: "switching" }));
    const members = [connected("group:r1:anna", "anna"), connected("group:r1:carla", "carla")];
    rerender(view({ ...members[0], calls: members }));
    act(() => undefined);
    expect(open).toHaveBeenCalledTimes(1);
    expect(opened[0].closed).toBe(false);
    open.mockRestore();
  });
});
