import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  activePermissionKind,
  loadMediaPermissions,
  MEDIA_KINDS,
  requestMediaPermission,
  type MediaKind,
  type MediaPermissions,
  type MediaPermissionState,
} from "@/features/environment";
import { Button } from "@/ui/kit/Button";
import { StatusBadge, StepHeader, type BadgeTone } from "./SetupParts";

const ALLOW_KEYS: Record<MediaKind, string> = {
  microphone: "desktop.permission.allowMicrophone",
  camera: "desktop.permission.allowCamera",
  screen: "desktop.permission.allowScreen",
};

function toneOf(state: MediaPermissionState): BadgeTone {
  if (state === "granted" || state === "on-demand") return "success";
  if (state === "denied" || state === "restricted") return "warning";
  return "muted";
}

function PermissionCard({
  kind,
  state,
  errorKey,
  active,
  busy,
  onAllow,
}: {
  kind: MediaKind;
  state: MediaPermissionState;
  errorKey: string | undefined;
  active: boolean;
  busy: boolean;
  onAllow: () => void;
}) {
  const t = useTranslate();
  const blocked = state === "denied" || state === "restricted";
  const allowed = state === "granted" || state === "on-demand";
  return (
    <div className="flex flex-col gap-1 rounded-lg border p-3" data-testid={`permission-${kind}`}>
      <div className="flex items-center gap-2">
        <span className="font-medium">{t(`desktop.permission.${kind}`)}</span>
        <StatusBadge tone={toneOf(state)}>{t(`desktop.permission.${state}`)}</StatusBadge>
      </div>
      <p className="text-sm text-muted-foreground">{t(`desktop.permission.${kind}Body`)}</p>
      {state === "on-demand" ? <p className="text-xs">{t("desktop.permission.screenOnDemand")}</p> : null}
      {!allowed ? (
        <Button
          className="self-start"
          variant={active ? "default" : "outline"}
          disabled={busy || blocked}
          onClick={onAllow}
        >
          {t(ALLOW_KEYS[kind])}
        </Button>
      ) : null}
      {blocked ? <p className="text-xs text-muted-foreground">{t("desktop.permission.settingsHint")}</p> : null}
      {errorKey ? (
        <p role="alert" className="text-xs text-destructive">
          {t(errorKey)}
        </p>
      ) : null}
    </div>
  );
}

/** The media permissions step; reports its busy flag and the states to the wizard. */
export function PermissionsSetupStep({
  onBusy,
  onPermissions,
}: {
  onBusy: (busy: boolean) => void;
  onPermissions: (permissions: MediaPermissions) => void;
}) {
  const t = useTranslate();
  const [permissions, setPermissions] = useState<MediaPermissions | null>(null);
  const [busy, setBusy] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [errorKeys, setErrorKeys] = useState<Partial<Record<MediaKind, string>>>({});

  const reload = async () => {
    setBusy(true);
    setErrorKeys({});
    try {
      setPermissions(await loadMediaPermissions());
      setLoadError(null);
    } catch (failure) {
      setLoadError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    void reload();
  }, []);
  useEffect(() => onBusy(busy), [busy, onBusy]);
  useEffect(() => {
    if (permissions) onPermissions(permissions);
  }, [permissions, onPermissions]);

  const allow = async (kind: MediaKind) => {
    setBusy(true);
    try {
      const { status, errorKey } = await requestMediaPermission(kind);
      setPermissions((current) => (current ? { ...current, [kind]: status } : current));
      setErrorKeys((current) => ({ ...current, [kind]: errorKey }));
    } catch (failure) {
      setLoadError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="flex flex-col gap-3" data-testid="setup-step-permissions">
      <StepHeader title={t("desktop.permissionsTitle")} body={t("desktop.permissionsBody")} />
      {loadError ? <p role="alert">{loadError}</p> : null}
      {!permissions ? (
        <p className="text-sm text-muted-foreground">{t("desktop.permission.checking")}</p>
      ) : (
        MEDIA_KINDS.map((kind) => (
          <PermissionCard
            key={kind}
            kind={kind}
            state={permissions[kind]}
            errorKey={errorKeys[kind]}
            active={activePermissionKind(permissions) === kind}
            busy={busy}
            onAllow={() => void allow(kind)}
          />
        ))
      )}
      <div className="flex items-center gap-2">
        <p className="flex-1 text-xs text-muted-foreground">{t("desktop.permission.laterHint")}</p>
        <Button variant="outline" disabled={busy} onClick={() => void reload()}>
          {t("desktop.recheck")}
        </Button>
      </div>
    </section>
  );
}
