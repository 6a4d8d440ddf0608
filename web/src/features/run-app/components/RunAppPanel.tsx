import { Loader2, Minus, X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Alert, AlertDescription } from "@/ui/kit/blocks";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/ui/kit/Dialog";
import { useRunApp } from "../hooks";
import { isRunPhaseMoving } from "../model/phases";
import { isRunSessionActive, isRunSessionBusy } from "../model/runAppStore";
import { RunBadge } from "./RunBadge";
import { RunCommandPicker } from "./RunCommandPicker";
import { RunLog } from "./RunLog";
import { RunSessionTabs } from "./RunSessionTabs";
import { sessionName } from "./sessionName";

function Subtitle({ name, branch, command }: { name: string; branch: string | null; command: string | null }) {
  const t = useTranslate();
  const parts = [name, branch ? `${t("workspace.branch")}: ${branch}` : null, command].filter(Boolean);
  return <DialogDescription className="text-sm text-muted-foreground">{parts.join(" · ")}</DialogDescription>;
}

function ControlBar({ folder }: { folder: string }) {
  const t = useTranslate();
  const app = useRunApp();
  const phase = app.snapshot?.phase;
  const busy = isRunSessionBusy(app);
  return (
    <div className="flex items-center gap-2 rounded-lg bg-muted/40 px-3 py-2">
      <code className="min-w-0 flex-1 truncate text-xs">{app.snapshot?.runCwd || folder}</code>
      {busy ? null : app.running ? (
        <Button size="sm" variant="destructive" disabled={phase === "stopping"} onClick={() => void app.stop()}>
          {phase === "stopping" ? <Loader2 className="animate-spin" aria-hidden /> : null}
          {t("workspace.stopApp")}
        </Button>
      ) : (
        <Button size="sm" disabled={!folder || isRunPhaseMoving(phase)} onClick={() => void app.restart()}>
          {t("workspace.restartApp")}
        </Button>
      )}
    </div>
  );
}

function Body({ userId }: { userId: string | null }) {
  const t = useTranslate();
  const app = useRunApp();
  const busy = isRunSessionBusy(app);
  return (
    <div className="flex min-h-0 flex-col gap-3">
      {app.snapshot?.error && !busy ? (
        <Alert variant="destructive">
          <AlertDescription>{app.snapshot.error}</AlertDescription>
        </Alert>
      ) : null}
      {app.detecting ? (
        <p role="status" className="flex items-center gap-2 text-sm">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {t("workspace.runAppDetecting")}
        </p>
      ) : app.previewing ? (
        <p role="status" className="flex items-center gap-2 text-sm">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {t("workspace.runAppPreparingPreview")}
          {app.selectedCommand ? <code className="text-xs">{app.selectedCommand}</code> : null}
        </p>
      ) : app.picking ? (
        <RunCommandPicker cwd={app.cwd} commands={app.commands} userId={userId} onChoose={app.chooseCommand} />
      ) : (
        <RunLog logs={app.snapshot?.logs ?? []} />
      )}
    </div>
  );
}

/** The dialog of the shown run session. */
export function RunAppPanel({ userId }: { userId: string | null }) {
  const t = useTranslate();
  const app = useRunApp();
  const active = app.sessions.filter(isRunSessionActive);
  const busy = isRunSessionBusy(app);
  const shownActive = isRunSessionActive(app);
  const dismiss = () => (shownActive ? app.minimizeOverlay() : app.closeOverlay());
  return (
    <Dialog open={app.overlayOpen} onOpenChange={(open) => (open ? undefined : dismiss())}>
      <DialogContent hideCloseButton className="max-w-3xl gap-3 p-5">
        <div className="flex items-start gap-3">
          <div className="min-w-0 flex-1">
            <DialogTitle className="text-lg font-semibold">{t("workspace.runAppTitle")}</DialogTitle>
            <Subtitle
              name={sessionName(app, t)}
              branch={app.pending?.branch ?? null}
              command={app.snapshot?.command ?? app.selectedCommand}
            />
          </div>
          {app.snapshot && !busy ? <RunBadge phase={app.snapshot.phase} /> : null}
          <Button size="icon" variant="ghost" aria-label={t("workspace.runAppMinimize")} onClick={app.minimizeOverlay}>
            <Minus aria-hidden />
          </Button>
          <Button size="icon" variant="ghost" aria-label={t("common.close")} onClick={app.closeOverlay}>
            <X aria-hidden />
          </Button>
        </div>
        {active.length > 1 ? (
          <RunSessionTabs sessions={active} current={app.overlayCwd} onOpen={app.openOverlay} />
        ) : null}
        <ControlBar folder={app.cwd} />
        <Body userId={userId} />
      </DialogContent>
    </Dialog>
  );
}
