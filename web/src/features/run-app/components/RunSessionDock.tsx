import { Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useRunApp } from "../hooks";
import { sessionStateKey } from "../model/phases";
import { isRunSessionActive, type RunSession } from "../model/runAppStore";
import { sessionName } from "./sessionName";

function dotColour(session: RunSession): string {
  const phase = session.snapshot?.phase;
  if (session.detecting || session.previewing || phase === "starting" || phase === "installing") return "bg-amber-500";
  if (phase === "error") return "bg-red-500";
  if (phase === "stopping" || phase === "exited") return "bg-muted-foreground/60";
  return "bg-emerald-500";
}

/** While the dialog is closed, the sessions that still go on, each one click from its dialog. */
export function RunSessionDock() {
  const t = useTranslate();
  const app = useRunApp();
  const active = app.sessions.filter(isRunSessionActive);
  if (app.overlayOpen || active.length === 0) return null;
  return (
    <aside
      aria-label={t("workspace.runAppSessions")}
      className="fixed bottom-4 right-4 z-40 flex w-72 flex-col gap-1 rounded-xl border border-border bg-card p-2 shadow-card"
    >
      {active.length > 1 ? <h2 className="px-2 text-xs font-medium">{t("workspace.runAppSessions")}</h2> : null}
      {active.map((session) => {
        const name = sessionName(session, t);
        return (
          <div key={session.cwd} className="flex items-center gap-2">
            <button
              type="button"
              aria-label={t("workspace.runAppDockRestore", { name })}
              className="flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1 text-left hover:bg-accent"
              onClick={() => app.openOverlay(session.cwd)}
            >
              <span className={mergeClassNames("size-2 shrink-0 rounded-full", dotColour(session))} aria-hidden />
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm">{t("workspace.runAppDock", { name })}</span>
                <span className="block truncate text-xs text-muted-foreground">{t(sessionStateKey(session))}</span>
              </span>
            </button>
            {session.snapshot?.running ? (
              <button
                type="button"
                aria-label={t("workspace.stopApp")}
                className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground"
                onClick={() => void app.stop(session.cwd)}
              >
                <Square className="size-3.5" aria-hidden />
              </button>
            ) : null}
          </div>
        );
      })}
    </aside>
  );
}
