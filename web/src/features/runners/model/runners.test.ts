import { describe, expect, it } from "vitest";
import { desktopPlatformLabel, DESKTOP_DEVICE_ID_KEY, getDesktopDeviceId } from "./device";
import {
  isRunnerOnline,
  mayUseRunnerOf,
  orderRunnersForPin,
  pinnedRunnerState,
  runnerDisplayLabel,
  runnerEntryOf,
} from "./runners";

describe("runner identity", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", "Linux"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macOS"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Windows"],
    ["", "Desktop"],
    [null, "Desktop"],
  ])("the user agent %j is labelled %s", (agent, label) => {
    expect(desktopPlatformLabel(agent)).toBe(label);
  });

  it("keeps a well-formed stored id and replaces a short one with a stored UUID", () => {
    window.localStorage.setItem(DESKTOP_DEVICE_ID_KEY, "device_0001");
    expect(getDesktopDeviceId()).toBe("device_0001");
    window.localStorage.setItem(DESKTOP_DEVICE_ID_KEY, "7chars_");
    const created = getDesktopDeviceId();
    expect(created).toMatch(/^[0-9a-f-]{36}$/);
    expect(window.localStorage.getItem(DESKTOP_DEVICE_ID_KEY)).toBe(created);
    expect(getDesktopDeviceId()).toBe(created);
  });
});

describe("runner entries", () => {
  const row = {
    id: "r1",
    user_id: "owner",
    device_id: "dev-1",
    label: "Portatile",
    last_seen: "2026-01-01T00:00:00Z",
    providers: ["codex", 3],
    remote_providers: ["claude"],
    isolation: "light",
  };

  it("gives the owner its own providers and others the remote ones; unknown isolation reads none", () => {
    expect(runnerEntryOf(row, "owner")).toMatchObject({ providers: ["codex"], isolation: "none", platform: null });
    expect(runnerEntryOf(row, "teammate")?.providers).toEqual(["claude"]);
    expect(runnerEntryOf({ ...row, last_seen: null }, "owner")).toBeNull();
  });

  it("is online strictly less than 45 s after it was seen", () => {
    const seen = Date.parse(row.last_seen);
    expect(isRunnerOnline(row.last_seen, seen + 44_999)).toBe(true);
    expect(isRunnerOnline(row.last_seen, seen + 45_000)).toBe(false);
    expect(isRunnerOnline("not a time", seen)).toBe(false);
  });
});

describe("runner labels and pins", () => {
  const runner = (id: string, platform: string | null, device = `${id}abcdef`) => ({
    id,
    label: "Studio",
    platform,
    device_id: device,
  });

  it("tells same-named runners apart by platform, then by device", () => {
    const two = [runner("a", "macOS"), runner("b", "Windows")];
    expect(two.map((entry) => runnerDisplayLabel(entry, two))).toEqual(["Studio · macOS", "Studio · Windows"]);
    const three = [runner("a", "macOS", "aaaa1"), runner("b", "macOS", "bbbb2"), runner("c", "Linux")];
    expect(three.map((entry) => runnerDisplayLabel(entry, three))).toEqual([
      "Studio · macOS · aaaa",
      "Studio · macOS · bbbb",
      "Studio · Linux",
    ]);
    expect(runnerDisplayLabel({ ...runner("a", null), owner_name: " Ada " }, [runner("a", null)])).toBe("Studio · Ada");
  });

  it("puts the pinned runner first and explains a pin that is offline", () => {
    const runners = [{ id: "a" }, { id: "b" }];
    expect(orderRunnersForPin(runners, "b")).toEqual({ runners: [{ id: "b" }, { id: "a" }], reason: "no-runtime" });
    expect(orderRunnersForPin(runners, "gone")).toEqual({ runners, reason: "pinned-offline" });
    expect(pinnedRunnerState(runners, null)).toEqual({ kind: "any" });
    expect(pinnedRunnerState(runners, "gone")).toEqual({ kind: "offline" });
  });

  it("lets a user use their own runners and those of owners who granted them", () => {
    expect(mayUseRunnerOf("me", "me", [])).toBe(true);
    expect(mayUseRunnerOf("ada", "me", ["ada"])).toBe(true);
    expect(mayUseRunnerOf("bob", "me", ["ada"])).toBe(false);
    expect(mayUseRunnerOf("me", null, [])).toBe(false);
  });
});
