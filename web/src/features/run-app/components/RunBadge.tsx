import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { RunPhase } from "../api";
import { PHASE_TEXT_KEYS, PHASE_TONES, type RunTone } from "../model/phases";

const TONES: Record<RunTone, string> = {
  warning: "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
  success: "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200",
  secondary: "bg-muted text-muted-foreground",
  destructive: "bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-200",
};

/** The run's phase as text and colour, pulsing while it runs. */
export function RunBadge({ phase }: { phase: RunPhase }) {
  const t = useTranslate();
  return (
    <span
      data-phase={phase}
      className={mergeClassNames(
        "inline-flex items-center gap-1.5 rounded-full px-2 py-0.5 text-xs font-medium",
        TONES[PHASE_TONES[phase]],
      )}
    >
      {phase === "running" ? <span className="size-1.5 animate-pulse rounded-full bg-current" aria-hidden /> : null}
      {t(PHASE_TEXT_KEYS[phase])}
    </span>
  );
}
