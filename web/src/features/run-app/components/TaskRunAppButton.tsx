import { Loader2, Play } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { Button, type ButtonVariant } from "@/ui/kit/Button";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { RunAppInput } from "../flows/runApp";
import { useRunApp } from "../hooks";
import { isRunPhaseMoving } from "../model/phases";
import { isRunSessionActive, isRunSessionBusy, type RunSession } from "../model/runAppStore";

export type TaskRunAppButtonProps = Omit<RunAppInput, "command" | "skipPicker" | "checkoutOnly"> & {
  variant?: "icon" | "full";
  tone?: ButtonVariant;
  className?: string;
  disabled?: boolean;
};

/** Whether the folder's session is the one this button would start (the same verified commit, when it names one). */
function restores(session: RunSession | undefined, sourceCommit: string | null | undefined): boolean {
  if (!session || !isRunSessionActive(session)) return false;
  if (!sourceCommit) return true;
  const running = isRunSessionBusy(session) ? session.pending?.sourceCommit : session.sourceCommit;
  return running === sourceCommit;
}

/** Starts the project's own run for a folder and branch, or brings back the dialog of the one going. */
export function TaskRunAppButton({ variant, tone, className, disabled, ...input }: TaskRunAppButtonProps) {
  const t = useTranslate();
  const app = useRunApp();
  if (!isAgentRuntimeAvailable()) return null;
  const folder = (input.cwd ?? "").trim();
  const session = app.sessions.find((entry) => entry.cwd === folder);
  const restoring = restores(session, input.sourceCommit);
  const moving = restoring && (isRunPhaseMoving(session?.snapshot?.phase) || session?.detecting || session?.previewing);
  const label = t(restoring ? "workspace.runAppRestore" : "workspace.runApp");
  const onClick = () => {
    if (restoring) app.openOverlay(folder);
    else void app.start({ ...input, cwd: folder });
  };
  const icon = moving ? <Loader2 className="animate-spin" aria-hidden /> : <Play aria-hidden />;
  const full = variant === "full";
  const button = (
    <Button
      variant={tone ?? "outline"}
      size={full ? "sm" : "icon"}
      aria-label={full ? undefined : label}
      className={mergeClassNames("relative", className)}
      disabled={!folder || disabled === true}
      onClick={onClick}
    >
      {icon}
      {full ? label : null}
      {restoring ? (
        <span className="absolute right-1 top-1 size-1.5 rounded-full bg-emerald-500" data-testid="run-restore-dot" />
      ) : null}
    </Button>
  );
  return full ? button : <SimpleTooltip content={label}>{button}</SimpleTooltip>;
}
