import { useEffect, useState } from "react";
import { nativeVideoFrame, type NativeTrack } from "../model/nativeCapture";

const FRAME_INTERVAL_MS = 66;

/** A video track of the engine shown as its newest preview image, fetched while the page is visible. */
export function NativeVideoPreview({
  track,
  label,
  className,
}: {
  track: NativeTrack;
  label: string;
  className?: string;
}) {
  const [source, setSource] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let url: string | null = null;
    let timer: number | undefined;
    const show = (bytes: ArrayBuffer) => {
      if (!live || bytes.byteLength === 0) return;
      const next = URL.createObjectURL(new Blob([bytes], { type: "image/jpeg" }));
      if (url) URL.revokeObjectURL(url);
      url = next;
      setSource(next);
    };
    const poll = async () => {
      try {
        if (document.visibilityState !== "hidden") show(await nativeVideoFrame(track.id));
      } catch {
        // A track the engine no longer has shows its last image; polling ends.
        return;
      }
      if (live) timer = window.setTimeout(() => void poll(), FRAME_INTERVAL_MS);
    };
    void poll();
    return () => {
      live = false;
      window.clearTimeout(timer);
      if (url) URL.revokeObjectURL(url);
      setSource(null);
    };
  }, [track.id]);

  return source ? (
    <img src={source} alt={label} draggable={false} data-native-video-track={track.id} className={className} />
  ) : (
    <div role="img" aria-label={label} data-native-video-track={track.id} className={className} />
  );
}
