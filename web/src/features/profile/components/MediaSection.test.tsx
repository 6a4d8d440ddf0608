import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { saveCameraQuality, type CameraQuality } from "@/features/calls";
import { FakeNativeStore, installFakeShell, type FakeShell } from "@/test/fakeShell";
import { MediaSection } from "./MediaSection";

vi.mock("@/features/auth", () => ({ useAuth: () => ({ user: { id: "u1" } }) }));

let shell: FakeShell;
// One native store for the file, as the page's mirror of it outlives each test.
const store = new FakeNativeStore();

async function open(capture?: (args: Record<string, unknown>) => unknown) {
  shell = installFakeShell("main", store);
  shell.handle("media_permission_status", () => [1, 1, 4]);
  shell.handle(
    "native_media_capture",
    capture ?? ((args) => [{ id: args.audio ? "mic" : "cam", kind: args.audio ? "audio" : "video" }]),
  );
  shell.handle("native_screen_capture", () => ({ id: "scr", kind: "video" }));
  shell.handle("native_media_audio_level", () => 42);
  shell.handle("native_media_frame", () => new ArrayBuffer(0));
  shell.handle("native_media_stop", () => null);
  await loadPersistentStore();
  render(
    <LocaleProvider>
      <MediaSection />
    </LocaleProvider>,
  );
}

const panel = (name: string) => screen.getByRole("region", { name });
const captureArgs = () =>
  shell.calls.filter((call) => call.command === "native_media_capture").map((call) => call.args);

describe("media section device test", () => {
  beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => undefined));

  it("shows the microphone's level, runs one test at a time and lets the track go when stopped", async () => {
    await open();
    fireEvent.click(screen.getByRole("button", { name: "Test microphone" }));
    const meter = await screen.findByRole("meter", { name: "Speak and check that the level moves." });
    await waitFor(() => expect(meter.getAttribute("value")).toBe("42"));
    expect(captureArgs()).toEqual([{ audio: true, video: false, constraints: {} }]);
    expect(panel("Microphone").textContent).toContain("Capture succeeded");
    expect(screen.getByRole("button", { name: "Test camera" }).hasAttribute("disabled")).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Stop test" }));
    expect(shell.calls.some((call) => call.command === "native_media_stop" && call.args.id === "mic")).toBe(true);
    expect(screen.queryByRole("meter")).toBeNull();
    expect(screen.getByRole("button", { name: "Test camera" }).hasAttribute("disabled")).toBe(false);
  });

  it.each<[CameraQuality, object]>([
    ["auto", { width: { ideal: 960 }, height: { ideal: 540 }, frameRate: { ideal: 24 } }],
    ["low", { width: { ideal: 320 }, height: { ideal: 240 }, frameRate: { ideal: 12 } }],
  ])("tests the camera at the stored quality %s, automatic counting as high", async (quality, constraints) => {
    await open();
    await act(() => saveCameraQuality("u1", quality));
    fireEvent.click(screen.getByRole("button", { name: "Test camera" }));
    await screen.findByRole("button", { name: "Stop test" });
    expect(captureArgs()).toEqual([{ audio: false, video: true, constraints }]);
  });

  it("refuses to store a quality outside the options", async () => {
    await expect(saveCameraQuality("u1", "medium")).rejects.toThrow("Invalid camera quality");
  });

  it("ends the test when the engine ends its track", async () => {
    await open();
    fireEvent.click(screen.getByRole("button", { name: "Test camera" }));
    await screen.findByRole("button", { name: "Stop test" });
    act(() => shell.deliver("native-media-ended", "cam"));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Stop test" })).toBeNull());
    expect(panel("Camera").textContent).toContain("Capture succeeded");
  });

  it.each([
    ["camera", "Test camera", "NotFoundError: no camera detected", "Test failed", "Camera not available"],
    ["microphone", "Test microphone", "NotFoundError: no microphone", "Test failed", "Microphone not available."],
    ["camera", "Test camera", "NotAllowedError: refused", "Test failed", "Microphone or camera permission denied"],
    ["camera", "Test camera", "AbortError: picker closed", "Selection cancelled", null],
  ])("reads a failed %s capture (%s / %s) as its result and error", async (kind, button, text, result, error) => {
    await open(() => Promise.reject(new Error(text)));
    fireEvent.click(screen.getByRole("button", { name: button }));
    const region = panel(kind === "camera" ? "Camera" : "Microphone");
    await waitFor(() => expect(region.textContent).toContain(result));
    const alert = region.querySelector('[role="alert"]');
    if (error) expect(alert?.textContent).toContain(error);
    else expect(alert).toBeNull();
  });
});
