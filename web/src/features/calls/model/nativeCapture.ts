// The way into the native call engine's local tracks: the web view never
// holds the media, only the ids of tracks the engine keeps, which it hands
// to previews and level readings.
import { invokeDesktop, isDesktopApp, listenDesktop } from "@/platform/shell/desktop";
import { pickScreenSource } from "./screenPicker";

/** One local track of the engine. */
export interface NativeTrack {
  id: string;
  kind: "audio" | "video";
}

const CAPTURE_ERROR_NAMES = ["NotAllowedError", "NotFoundError", "NotReadableError", "AbortError"];

/** An error whose key names its text, for failures that happen before the engine is asked. */
export class MediaMessageError extends Error {
  constructor(readonly messageKey: string) {
    super(messageKey);
  }
}

/** The engine's capture failure as the DOM exception its text starts with. */
export function toCaptureError(failure: unknown): DOMException {
  const text = failure instanceof Error ? failure.message : String(failure);
  const name = CAPTURE_ERROR_NAMES.find((known) => text.startsWith(known)) ?? "NotReadableError";
  return new DOMException(text, name);
}

function requireDesktop(): void {
  if (!isDesktopApp()) throw new MediaMessageError("users.videoCallCaptureUnsupported");
}

function tracksOf(answer: unknown): NativeTrack[] {
  return (Array.isArray(answer) ? answer : [answer]).filter(
    (track): track is NativeTrack => Boolean(track) && typeof (track as NativeTrack).id === "string",
  );
}

/** A microphone track, a camera track or both, in that order. */
export async function captureNativeMedia(request: { audio: boolean; video: boolean | object }): Promise<NativeTrack[]> {
  requireDesktop();
  try {
    const answer = await invokeDesktop("native_media_capture", {
      audio: request.audio,
      video: request.video !== false,
      constraints: typeof request.video === "object" ? request.video : {},
    });
    return tracksOf(answer);
  } catch (failure) {
    throw toCaptureError(failure);
  }
}

/** A screen track of the screen or window the user picks (the system's picker where it has one). */
export async function captureNativeScreen(
  constraints: object,
  ownerDocument: Document = document,
): Promise<NativeTrack[]> {
  requireDesktop();
  const source = await pickScreenSource(ownerDocument);
  try {
    const answer = await invokeDesktop("native_screen_capture", {
      sourceId: source?.id ?? null,
      kind: source?.kind ?? null,
      constraints,
    });
    return tracksOf(answer);
  } catch (failure) {
    throw toCaptureError(failure);
  }
}

/** Lets the engine release the tracks; a failed release leaves nothing to do but say so. */
export function stopNativeTracks(tracks: readonly NativeTrack[]): void {
  for (const track of tracks) {
    invokeDesktop("native_media_stop", { id: track.id }).catch((failure: unknown) =>
      console.warn("[native-calls] Release failed", failure),
    );
  }
}

/** The microphone's current level, 0 to 100. */
export async function nativeAudioLevel(trackId: string): Promise<number> {
  return Number(await invokeDesktop("native_media_audio_level", { id: trackId }));
}

/** The newest preview image of a video track as JPEG bytes; empty before the first frame. */
export async function nativeVideoFrame(trackId: string): Promise<ArrayBuffer> {
  return (await invokeDesktop<ArrayBuffer>("native_media_frame", { id: trackId })) ?? new ArrayBuffer(0);
}

/** Calls back with the id of every engine track that ends. */
export function watchNativeTrackEnds(onEnded: (trackId: string) => void): () => void {
  let stop: (() => void) | null = null;
  let stopped = false;
  void listenDesktop<string>("native-media-ended", (event) => onEnded(String(event.payload))).then((unlisten) => {
    if (stopped) unlisten();
    else stop = unlisten;
  });
  return () => {
    stopped = true;
    stop?.();
  };
}
