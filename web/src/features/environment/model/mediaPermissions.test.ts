import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "@/test/fakeShell";
import { mediaErrorMessageKey } from "./mediaErrors";
import { loadMediaPermissions, requestMediaPermission } from "./mediaPermissions";

const CODES = { denied: 0, granted: 1, prompt: 2, restricted: 3, "on-demand": 4 };

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.handle("native_media_stop", () => null);
});

function answering(code: number, capture: () => unknown) {
  shell.handle("request_media_permission", () => code);
  shell.handle("native_media_capture", capture);
}

describe("media permissions", () => {
  it.each([
    {
      name: "a DOM exception by its name",
      error: Object.assign(new Error("x"), { name: "SecurityError" }),
      key: "users.videoCallDevicesDenied",
    },
    {
      name: "a native text by its start",
      error: new Error("NotFoundError: no camera"),
      key: "users.videoCallDevicesMissing",
    },
    { name: "an abort", error: new Error("AbortError"), key: "users.videoCallDevicesUnreadable" },
    {
      name: "constraints",
      error: Object.assign(new Error(""), { name: "OverconstrainedError" }),
      key: "users.videoCallConstraintsFailed",
    },
    {
      name: "a failure with its own key",
      error: { messageKey: "users.videoCallMicMissing" },
      key: "users.videoCallMicMissing",
    },
    { name: "anything else", error: new Error("an RtcError occurred"), key: "users.videoCallCaptureFailed" },
  ])("keys $name", ({ error, key }) => expect(mediaErrorMessageKey(error)).toBe(key));

  it.each([
    {
      name: "screen answers the system state",
      kind: "screen",
      code: CODES.denied,
      capture: () => [],
      answer: { status: "denied" },
    },
    {
      name: "restricted is not tried",
      kind: "camera",
      code: CODES.restricted,
      capture: () => [],
      answer: { status: "restricted" },
    },
    {
      name: "a device that starts is granted",
      kind: "microphone",
      code: CODES.prompt,
      capture: () => [{ id: "t1" }],
      answer: { status: "granted" },
    },
    {
      name: "a busy camera keeps its grant with the reason",
      kind: "camera",
      code: CODES.granted,
      capture: () => {
        throw new Error("NotReadableError: device busy");
      },
      answer: { status: "granted", errorKey: "users.videoCallDevicesUnreadable" },
    },
    {
      name: "a refused capture counts as denied",
      kind: "microphone",
      code: CODES["on-demand"],
      capture: () => {
        throw new Error("NotAllowedError");
      },
      answer: { status: "denied", errorKey: "users.videoCallDevicesDenied" },
    },
    {
      name: "a build without the native capture leaves the system's answer",
      kind: "microphone",
      code: CODES.granted,
      capture: () => {
        throw Object.assign(new Error("not built"), { code: "not-available" });
      },
      answer: { status: "granted" },
    },
  ] as const)("$name", async ({ kind, code, capture, answer }) => {
    answering(code, capture);
    expect(await requestMediaPermission(kind)).toEqual(answer);
  });

  it("stops every track the check opened", async () => {
    answering(CODES.prompt, () => [{ id: "t1" }, { id: "t2" }]);
    await requestMediaPermission("camera");
    expect(shell.calls.filter((call) => call.command === "native_media_stop").map((call) => call.args)).toEqual([
      { id: "t1" },
      { id: "t2" },
    ]);
    expect(shell.calls.find((call) => call.command === "native_media_capture")?.args).toEqual({
      audio: false,
      video: true,
      constraints: {},
    });
  });

  it("names the states by their codes and refuses an unknown one", async () => {
    shell.handle("media_permission_status", () => [1, 2, 0]);
    expect(await loadMediaPermissions()).toEqual({ microphone: "granted", camera: "prompt", screen: "denied" });
    shell.handle("media_permission_status", () => [1, 5, 0]);
    await expect(loadMediaPermissions()).rejects.toThrow("Invalid native media permission status");
  });
});
