import { Loader2, Play } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { Button, type ButtonVariant } from "@/ui/kit/Button";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useRunButton } from "../hooks";
import type { RunButtonInput } from "../model/runButtonState";

export type TaskRunAppButtonProps = RunButtonInput & {
  variant?: "icon" | "full";
  tone?: ButtonVariant;
  className?: string;
  disabled?: boolean;
};

/** Starts the project's own run for a folder and branch, or brings back the dialog of the one going. */
export function TaskRunAppButton({ variant, tone, className, disabled, ...input }: TaskRunAppButtonProps) {
  const t = useTranslate();
  const runButton = useRunButton();
  if (!isAgentRuntimeAvailable()) return null;
  const { folder, restoring, moving, labelKey, run } = runButton(input);
  const label = t(labelKey);
  const icon = moving ? <Loader2 className="animate-spin" aria-hidden /> : <Play aria-hidden />;
  const full = variant === "full";
  const button = (
    <Button
      variant={tone ?? "outline"}
      size={full ? "sm" : "icon"}
      aria-label={full ? undefined : label}
      className={mergeClassNames("relative", className)}
      disabled={!folder || disabled === true}
      onClick={run}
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
