import { afterEach, describe, expect, it } from "vitest";
import { cancelScreenSelection, chooseScreenSource, currentScreenRequest, pickScreenSource } from "./screenPicker";

const SCREENS = [
  { id: "s0", kind: "screen", title: "" },
  { id: "w1", kind: "window", title: "Editor" },
];

function installShell(systemPicker: boolean, sources: unknown[] = SCREENS) {
  window.__PLINTHWICK_SHELL__ = {
    label: "main",
    invoke: async (command) => (command === "native_screen_uses_system_picker" ? systemPicker : sources),
    listen: async () => () => undefined,
    emit: async () => undefined,
    emitTo: async () => undefined,
    createChannel: () => ({ id: 1, close: () => undefined }),
    shell: async () => undefined,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("screen source picker", () => {
  afterEach(() => {
    cancelScreenSelection();
    delete window.__PLINTHWICK_SHELL__;
  });

  it("leaves the choice to the system's picker where there is one", async () => {
    installShell(true);
    await expect(pickScreenSource(document)).resolves.toBeNull();
  });

  it("lists screens and windows and answers the user's choice; nothing is chosen without the user", async () => {
    installShell(false);
    const picked = pickScreenSource(document);
    await settle();
    expect(currentScreenRequest()?.sources.map((source) => source.id)).toEqual(["s0", "w1"]);
    await expect(pickScreenSource(document)).rejects.toMatchObject({ name: "InvalidStateError" });
    chooseScreenSource(SCREENS[1] as never);
    await expect(picked).resolves.toMatchObject({ id: "w1" });
    expect(currentScreenRequest()).toBeNull();
  });

  it.each([
    ["cancelled", () => cancelScreenSelection(), "AbortError"],
    ["its window goes away", () => window.dispatchEvent(new Event("pagehide")), "AbortError"],
  ])("rejects when %s", async (_label, act, name) => {
    installShell(false);
    const picked = pickScreenSource(document);
    await settle();
    act();
    await expect(picked).rejects.toMatchObject({ name });
  });

  it("refuses when there is nothing to share", async () => {
    installShell(false, []);
    await expect(pickScreenSource(document)).rejects.toMatchObject({ name: "NotFoundError" });
  });
});
