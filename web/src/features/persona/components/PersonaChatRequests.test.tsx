import { fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { MemoryRouter } from "react-router";
import { installFakeShell } from "@/test/fakeShell";
import { ASK_OFFICE_WINDOW_EVENT, dispatchAskOffice } from "../model/askOffice";
import { PersonaChatRequests } from "./PersonaChatRequests";

const requests = vi.fn();
beforeEach(() => window.addEventListener(ASK_OFFICE_WINDOW_EVENT, requests));
afterEach(() => {
  window.removeEventListener(ASK_OFFICE_WINDOW_EVENT, requests);
  requests.mockReset();
});

it.each([
  ["Ctrl+Shift+O", { key: "O", ctrlKey: true, shiftKey: true }, 1],
  ["Cmd+Shift+O", { key: "O", metaKey: true, shiftKey: true }, 1],
  ["Ctrl+Shift+O with caps lock", { key: "o", ctrlKey: true, shiftKey: true }, 1],
  ["Ctrl+O", { key: "o", ctrlKey: true }, 0],
  ["Shift+O", { key: "O", shiftKey: true }, 0],
  ["Ctrl+Alt+Shift+O", { key: "O", ctrlKey: true, altKey: true, shiftKey: true }, 0],
])("%s asks for the chat in this window: %i", (_, keys, times) => {
  render(
    <MemoryRouter>
      <PersonaChatRequests />
    </MemoryRouter>,
  );
  fireEvent.keyDown(window, keys);
  expect(requests).toHaveBeenCalledTimes(times);
  if (times) expect((requests.mock.calls[0][0] as CustomEvent).detail).toEqual({});
});

it("inside the desktop application a request opens the chat in the persona window, with its scope", async () => {
  const fake = installFakeShell("main");
  fake.handle("open_tobbin_chat", () => null);
  render(
    <MemoryRouter>
      <PersonaChatRequests />
    </MemoryRouter>,
  );
  dispatchAskOffice({ view: "updates", projectId: "p1" });
  await waitFor(() =>
    expect(fake.calls).toContainEqual({
      command: "open_tobbin_chat",
      args: { scope: { view: "updates", projectId: "p1" } },
    }),
  );
});
