// The media a call takes from the engine: microphone first (required), then
// the camera (optional), each as a stream of native tracks.
import { mediaErrorMessageKey } from "@/features/environment";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { cameraConstraints } from "./callQuality";
import { MediaMessageError, toCaptureError } from "./nativeCapture";
import {
  NativeMediaTrack,
  createNativeStream,
  ensureEndedListener,
  liveTrack,
  trackInfosOf,
  type NativeMediaStream,
} from "./nativeMedia";
import { pickScreenSource } from "./screenPicker";

export { mediaErrorMessageKey };

export type CaptureMedia = (request: { audio: boolean; video: boolean | object }) => Promise<NativeMediaStream>;

export async function captureNativeStream(request: { audio: boolean; video: boolean | object }) {
  if (!isDesktopApp()) throw new MediaMessageError("users.videoCallCaptureUnsupported");
  await ensureEndedListener();
  try {
    const answer = await invokeDesktop("native_media_capture", {
      audio: request.audio,
      video: request.video !== false,
      constraints: typeof request.video === "object" ? request.video : {},
    });
    return createNativeStream(trackInfosOf(answer).map((info) => new NativeMediaTrack(info, true)));
  } catch (failure) {
    throw toCaptureError(failure);
  }
}

function aborted(): DOMException {
  return new DOMException("Screen capture cancelled", "AbortError");
}

/** A screen or window the user picks (or the system's picker chooses), as a one-track stream. */
export async function captureNativeScreenStream(
  options: { video?: object },
  ownerDocument: Document,
  signal?: AbortSignal,
): Promise<NativeMediaStream> {
  if (!isDesktopApp()) throw new MediaMessageError("users.videoCallCaptureUnsupported");
  await ensureEndedListener();
  const source = await pickScreenSource(ownerDocument, signal);
  if (signal?.aborted) throw aborted();
  let track: NativeMediaTrack;
  try {
    const answer = await invokeDesktop("native_screen_capture", {
      sourceId: source?.id ?? null,
      kind: source?.kind ?? null,
      constraints: typeof options.video === "object" ? options.video : {},
    });
    const [info] = trackInfosOf(answer);
    if (!info) throw new Error("NotReadableError: no screen track");
    track = new NativeMediaTrack(info, true);
  } catch (failure) {
    throw toCaptureError(failure);
  }
  if (signal?.aborted) {
    track.stop();
    throw aborted();
  }
  return createNativeStream([track]);
}

export type CallMediaResult =
  | { ok: true; stream: NativeMediaStream; audio: true; video: boolean; warningKey: null }
  | { ok: false; messageKey: string };

const MIC_MISSING = "users.videoCallMicMissing";

function stopAll(stream: NativeMediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/** The media for joining a call: without a microphone there is no call; a camera failure is only a missing camera. */
export async function acquireCallMedia(
  capture: CaptureMedia,
  { video, quality }: { video: boolean; quality?: "low" | "high" },
): Promise<CallMediaResult> {
  let stream: NativeMediaStream;
  try {
    stream = await capture({ audio: true, video: false });
  } catch (failure) {
    const name = (failure as { name?: unknown })?.name;
    return { ok: false, messageKey: name === "NotFoundError" ? MIC_MISSING : mediaErrorMessageKey(failure) };
  }
  if (!liveTrack(stream, "audio")) {
    stopAll(stream);
    return { ok: false, messageKey: MIC_MISSING };
  }
  if (video) {
    try {
      const camera = await capture({ audio: false, video: cameraConstraints(quality ?? "low") });
      for (const track of camera.getTracks()) {
        if (track.kind === "video" && track.readyState === "live") stream.addTrack(track);
        else track.stop();
      }
    } catch {
      // The camera is optional: the call goes on with sound only.
    }
  }
  if (!liveTrack(stream, "audio")) {
    stopAll(stream);
    return { ok: false, messageKey: MIC_MISSING };
  }
  return { ok: true, stream, audio: true, video: liveTrack(stream, "video") !== null, warningKey: null };
}
