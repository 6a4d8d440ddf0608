import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import {
  CAMERA_QUALITY_OPTIONS,
  NativeVideoPreview,
  isCallPhaseActive,
  useCallState,
  PRESENTATION_QUALITIES,
  cameraQualitySetting,
  presentationLabel,
  presentationQualitySetting,
  saveCameraQuality,
  savePresentationQuality,
  type NativeTrack,
} from "@/features/calls";
import { loadMediaPermissions, MEDIA_KINDS, type MediaKind, type MediaPermissions } from "@/features/environment";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Label } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { mediaPermissionView } from "../model/mediaPermissionView";
import { useMediaTest } from "../model/useMediaTest";
import { MicrophoneMeter } from "./MicrophoneMeter";

/** This computer's permissions, read at once, whenever the window regains focus and on demand. */
function useMediaPermissions() {
  const [permissions, setPermissions] = useState<MediaPermissions | null>(null);
  const [failed, setFailed] = useState(false);
  const read = useCallback(() => {
    loadMediaPermissions().then(
      (answer) => {
        setPermissions(answer);
        setFailed(false);
      },
      () => setFailed(true),
    );
  }, []);
  useEffect(() => {
    read();
    window.addEventListener("focus", read);
    return () => window.removeEventListener("focus", read);
  }, [read]);
  return { permissions, failed, read };
}

function QualityField(props: {
  id: string;
  labelKey: string;
  hintKey: string;
  value: string;
  options: Array<{ value: string; label: string }>;
  disabled: boolean;
  onChange: (value: string) => void;
}) {
  const t = useTranslate();
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={props.id}>{t(props.labelKey)}</Label>
      <OptionSelect
        id={props.id}
        aria-label={t(props.labelKey)}
        disabled={props.disabled}
        value={props.value}
        onValueChange={props.onChange}
        options={props.options}
      />
      <p className="text-xs text-muted-foreground">{t(props.hintKey)}</p>
    </div>
  );
}

/** The calls' camera and screen-sharing quality, stored for the user on this device. */
function QualitySettings({ userId }: { userId: string | null }) {
  const t = useTranslate();
  const [camera] = usePersistedSetting(cameraQualitySetting, userId);
  const [screen] = usePersistedSetting(presentationQualitySetting, userId);
  const save = (write: (userId: string, value: string) => Promise<void>) => (value: string) => {
    if (userId) write(userId, value).catch(() => toast.error(t("profile.mediaSaveError")));
  };
  return (
    <div className="grid gap-4 sm:grid-cols-2">
      <QualityField
        id="camera-quality"
        labelKey="profile.cameraQuality"
        hintKey="profile.cameraQualityHint"
        value={camera}
        options={CAMERA_QUALITY_OPTIONS.map((value) => ({ value, label: t(`profile.cameraQuality_${value}`) }))}
        disabled={!userId}
        onChange={save(saveCameraQuality)}
      />
      <QualityField
        id="screen-quality"
        labelKey="profile.screenQuality"
        hintKey="profile.screenQualityHint"
        value={screen}
        options={PRESENTATION_QUALITIES.map((value) => ({ value, label: presentationLabel(value) }))}
        disabled={!userId}
        onChange={save(savePresentationQuality)}
      />
    </div>
  );
}

/** What a running test shows: the microphone's level, or the camera's or screen's picture. */
function TestPreview({ kind, tracks }: { kind: MediaKind; tracks: NativeTrack[] }) {
  const t = useTranslate();
  const audio = tracks.find((track) => track.kind === "audio");
  const video = tracks.find((track) => track.kind === "video");
  if (kind === "microphone") return audio ? <MicrophoneMeter trackId={audio.id} /> : null;
  return video ? (
    <div className="aspect-video w-full overflow-hidden rounded-md bg-black">
      <NativeVideoPreview track={video} label={t(`desktop.permission.${kind}`)} className="size-full object-contain" />
    </div>
  ) : null;
}

/** The calls' audio and video preferences, and a test of each device that also asks for missing permissions. */
export function MediaSection() {
  const t = useTranslate();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const { permissions, failed, read } = useMediaPermissions();
  const [camera] = usePersistedSetting(cameraQualitySetting, userId);
  const [screen] = usePersistedSetting(presentationQualitySetting, userId);
  const test = useMediaTest({ camera, screen }, read);
  const { calls } = useCallState();
  const callActive = calls.some((call) => isCallPhaseActive(call.phase));
  const stopTest = test.stop;
  // Devices are the call's while it runs: a test in progress gives them back.
  useEffect(() => {
    if (callActive) stopTest();
  }, [callActive, stopTest]);

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("profile.mediaTitle")}</CardTitle>
        <CardDescription>{t("profile.mediaBody")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">{t("profile.nativeMicrophoneProcessing")}</p>
        <QualitySettings userId={userId} />
        <section className="flex flex-col gap-3" aria-label={t("profile.mediaTestTitle")}>
          <div>
            <h3 className="text-sm font-semibold">{t("profile.mediaTestTitle")}</h3>
            <p className="text-xs text-muted-foreground">{t("profile.mediaTestBody")}</p>
          </div>
          {callActive ? (
            <p role="status" className="text-sm text-muted-foreground">
              {t("profile.mediaTestCallActive")}
            </p>
          ) : null}
          {failed ? (
            <p role="alert" className="text-sm text-destructive">
              {t("profile.mediaTestPermissionError")}
            </p>
          ) : null}
          {MEDIA_KINDS.map((kind) => {
            const view = permissions ? mediaPermissionView(kind, permissions[kind]) : null;
            const running = test.active?.kind === kind;
            const errorKey = test.errors[kind];
            return (
              <section
                key={kind}
                aria-label={t(`desktop.permission.${kind}`)}
                className="flex flex-col gap-2 rounded-lg border p-3"
                data-testid={`media-permission-${kind}`}
              >
                <div className="flex items-center justify-between gap-2">
                  <h4 className="text-sm font-medium">{t(`desktop.permission.${kind}`)}</h4>
                  {view ? <span className="rounded-full bg-muted px-2 py-0.5 text-xs">{t(view.badgeKey)}</span> : null}
                </div>
                <p className="text-xs">{t(`profile.mediaTest_${test.results[kind]}`)}</p>
                {view?.hintKey ? <p className="text-xs text-muted-foreground">{t(view.hintKey)}</p> : null}
                {errorKey ? (
                  <p role="alert" className="text-xs text-destructive">
                    {t(errorKey)}
                  </p>
                ) : null}
                {running && test.pending ? (
                  <p role="status" className="text-xs text-muted-foreground">
                    {t("profile.mediaTestPending")}
                  </p>
                ) : null}
                {running && test.active?.tracks ? <TestPreview kind={kind} tracks={test.active.tracks} /> : null}
                <div>
                  {running ? (
                    <Button variant="outline" size="sm" onClick={test.stop}>
                      {t("profile.mediaTestStop")}
                    </Button>
                  ) : (
                    <Button
                      size="sm"
                      disabled={test.active !== null || callActive}
                      onClick={() => void test.start(kind)}
                    >
                      {t(`profile.mediaTestStart_${kind}`)}
                    </Button>
                  )}
                </div>
              </section>
            );
          })}
          <div>
            <Button variant="outline" onClick={read}>
              <RefreshCw aria-hidden className="size-4" />
              {t("profile.mediaTestRefresh")}
            </Button>
          </div>
        </section>
        <p className="text-xs text-muted-foreground">{t("profile.mediaDeviceHint")}</p>
      </CardContent>
    </Card>
  );
}
