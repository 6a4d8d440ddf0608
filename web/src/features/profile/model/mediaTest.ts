// What a device test of the profile asks the engine for, and how its failure reads.
import {
  cameraConstraints,
  captureNativeMedia,
  captureNativeScreen,
  presentationConstraints,
  type CameraQuality,
  type NativeTrack,
  type PresentationQuality,
} from "@/features/calls";
import { mediaErrorMessageKey, type MediaKind } from "@/features/environment";

export type MediaTestResult = "untested" | "passed" | "failed" | "cancelled";

/** The capture a test runs with the stored qualities; an automatic camera tests at the high one. */
export function captureForTest(
  kind: MediaKind,
  quality: { camera: CameraQuality; screen: PresentationQuality },
): Promise<NativeTrack[]> {
  if (kind === "microphone") return captureNativeMedia({ audio: true, video: false });
  if (kind === "camera")
    return captureNativeMedia({
      audio: false,
      video: cameraConstraints(quality.camera === "low" ? "low" : "high"),
    });
  return captureNativeScreen(presentationConstraints(quality.screen));
}

const MISSING_DEVICE: Partial<Record<MediaKind, string>> = {
  camera: "users.videoCallCameraMissing",
  microphone: "users.videoCallMicMissing",
};

/** A cancelled choice is no failure and names no error; a missing device names the kind's own. */
export function testFailure(kind: MediaKind, error: unknown): { result: MediaTestResult; errorKey: string | null } {
  const name = error && typeof error === "object" ? (error as { name?: unknown }).name : undefined;
  if (name === "AbortError") return { result: "cancelled", errorKey: null };
  const missing = name === "NotFoundError" ? MISSING_DEVICE[kind] : undefined;
  return { result: "failed", errorKey: missing ?? mediaErrorMessageKey(error) };
}
