import { useCallback, useEffect, useRef, useState } from "react";
import {
  stopNativeTracks,
  watchNativeTrackEnds,
  type CameraQuality,
  type NativeTrack,
  type PresentationQuality,
} from "@/features/calls";
import { MEDIA_KINDS, type MediaKind } from "@/features/environment";
import { captureForTest, testFailure, type MediaTestResult } from "./mediaTest";

type ActiveTest = { kind: MediaKind; tracks: NativeTrack[] | null };

const perKind = <T>(value: T) => Object.fromEntries(MEDIA_KINDS.map((kind) => [kind, value])) as Record<MediaKind, T>;

/**
 * One device test at a time: the capture runs with the stored qualities, a
 * test stopped or replaced meanwhile lets its tracks go as they arrive, and
 * the engine ending a track ends the test. Leaving the page stops it.
 */
export function useMediaTest(quality: { camera: CameraQuality; screen: PresentationQuality }, afterTest: () => void) {
  const [active, setActive] = useState<ActiveTest | null>(null);
  const [pending, setPending] = useState(false);
  const [results, setResults] = useState(() => perKind<MediaTestResult>("untested"));
  const [errors, setErrors] = useState(() => perKind<string | null>(null));
  const run = useRef(0);
  const current = useRef<ActiveTest | null>(null);

  const show = (test: ActiveTest | null) => {
    current.current = test;
    setActive(test);
  };

  const stop = useCallback(() => {
    run.current += 1;
    if (current.current?.tracks) stopNativeTracks(current.current.tracks);
    current.current = null;
    setActive(null);
    setPending(false);
  }, []);

  const start = async (kind: MediaKind) => {
    if (current.current) return;
    const mine = ++run.current;
    show({ kind, tracks: null });
    setPending(true);
    setErrors((previous) => ({ ...previous, [kind]: null }));
    try {
      const tracks = await captureForTest(kind, quality);
      if (mine !== run.current) return stopNativeTracks(tracks);
      show({ kind, tracks });
      setResults((previous) => ({ ...previous, [kind]: "passed" }));
    } catch (failure) {
      if (mine !== run.current) return;
      const { result, errorKey } = testFailure(kind, failure);
      if (result === "failed") console.warn("[profile-media-test] Capture failed", kind, failure);
      setResults((previous) => ({ ...previous, [kind]: result }));
      setErrors((previous) => ({ ...previous, [kind]: errorKey }));
      show(null);
    } finally {
      if (mine === run.current) setPending(false);
      afterTest();
    }
  };

  useEffect(() => {
    const unwatch = watchNativeTrackEnds((trackId) => {
      if (current.current?.tracks?.some((track) => track.id === trackId)) stop();
    });
    return () => {
      unwatch();
      stop();
    };
  }, [stop]);

  return { active, pending, results, errors, start, stop };
}
