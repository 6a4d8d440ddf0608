import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { loadMediaPermissions, MEDIA_KINDS, type MediaPermissions } from "@/features/environment";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { mediaPermissionView } from "../model/mediaPermissionView";

/** This computer's microphone, camera and screen permissions, read again whenever the window regains focus. */
export function MediaSection() {
  const t = useTranslate();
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

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("profile.mediaTitle")}</CardTitle>
        <CardDescription>{t("profile.mediaTestBody")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {failed ? (
          <p role="alert" className="text-sm text-destructive">
            {t("profile.mediaTestPermissionError")}
          </p>
        ) : null}
        {MEDIA_KINDS.map((kind) => {
          const view = permissions ? mediaPermissionView(kind, permissions[kind]) : null;
          return (
            <section key={kind} className="rounded-lg border p-3" data-testid={`media-permission-${kind}`}>
              <div className="flex items-center justify-between gap-2">
                <h4 className="text-sm font-medium">{t(`desktop.permission.${kind}`)}</h4>
                {view ? <span className="rounded-full bg-muted px-2 py-0.5 text-xs">{t(view.badgeKey)}</span> : null}
              </div>
              {view?.hintKey ? <p className="mt-1 text-xs text-muted-foreground">{t(view.hintKey)}</p> : null}
            </section>
          );
        })}
        <div>
          <Button variant="outline" onClick={read}>
            <RefreshCw aria-hidden className="size-4" />
            {t("profile.mediaTestRefresh")}
          </Button>
        </div>
        <p className="text-xs text-muted-foreground">{t("profile.mediaDeviceHint")}</p>
      </CardContent>
    </Card>
  );
}
