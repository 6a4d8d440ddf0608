import { useEffect, useState } from "react";
import { nativeAudioLevel } from "@/features/calls";
import { useTranslate } from "@/platform/i18n/locale";

const POLL_MS = 100;

/** The microphone's level, read again 100 ms after each answer; the first failed read ends the meter. */
export function MicrophoneMeter({ trackId }: { trackId: string }) {
  const t = useTranslate();
  const [level, setLevel] = useState(0);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    let timer: number | undefined;
    setLevel(0);
    setFailed(false);
    const poll = async () => {
      try {
        const next = await nativeAudioLevel(trackId);
        if (!live) return;
        setLevel(Math.max(0, Math.min(100, Number.isFinite(next) ? next : 0)));
        timer = window.setTimeout(() => void poll(), POLL_MS);
      } catch {
        if (live) setFailed(true);
      }
    };
    void poll();
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [trackId]);

  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs">{t("profile.mediaTestSpeak")}</span>
      <meter min={0} max={100} value={level} aria-label={t("profile.mediaTestSpeak")} className="h-3 w-full" />
      {failed ? (
        <p role="alert" className="text-xs text-destructive">
          {t("profile.mediaTestMeterError")}
        </p>
      ) : null}
    </div>
  );
}
