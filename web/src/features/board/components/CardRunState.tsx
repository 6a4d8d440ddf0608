import { createContext, useContext, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { LoaderCircle } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { formatElapsed, runElapsedMs, type ActivityStep } from "@/features/agents";
import { DiffStat } from "@/features/git";
import type { ChangeSize } from "../model/cardFacts";
import { createSecondTicker, type SecondTicker } from "../model/ticker";

export const TickerContext = createContext<SecondTicker>(createSecondTicker());

const POPOVER_WIDTH = 288;
const VIEWPORT_MARGIN = 12;
const CLOSE_DELAY_MS = 120;
const FOLLOW_DISTANCE = 40;

const noSubscription = () => () => undefined;

/** The agent's time on a task: what was stored plus, while it runs, the time since its start. */
export function ElapsedTime({ storedMs, startedAt }: { storedMs: unknown; startedAt: number | null }) {
  const ticker = useContext(TickerContext);
  const now = useSyncExternalStore(startedAt === null ? noSubscription : ticker.subscribe, ticker.now);
  const ms = runElapsedMs(storedMs, startedAt, startedAt === null ? Date.now() : Math.max(now, startedAt));
  if (ms <= 0) return null;
  return (
    <span className="text-xs tabular-nums text-muted-foreground" data-testid="card-elapsed">
      {formatElapsed(ms)}
    </span>
  );
}

function runningLabel(t: ReturnType<typeof useTranslate>, stat: ChangeSize | null): string {
  if (!stat || stat.files === 0) return t("kanban.running");
  if (stat.additions === 0 && stat.deletions === 0) return t("kanban.runningFiles", { files: stat.files });
  return t("kanban.runningDiff", { ...stat });
}

/** A merge of the task under way: the spinner alone, nothing to hover. */
export function MergingIndicator() {
  const t = useTranslate();
  return (
    <span className="flex items-center gap-1 text-xs text-primary" role="status">
      <LoaderCircle className="size-3.5 animate-spin" aria-hidden />
      {t("kanban.merging")}
    </span>
  );
}

/**
 * The spinner of a running task with the size of its change so far;
 * hovering or focusing it shows the agent's reasoning.
 */
export function RunningIndicator({
  reasoning,
  stat,
}: {
  reasoning: readonly ActivityStep[] | undefined;
  stat: ChangeSize | null;
}) {
  const t = useTranslate();
  const changed = stat !== null && stat.files > 0;
  const anchor = useRef<HTMLButtonElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);

  const keep = () => {
    if (closing.current) clearTimeout(closing.current);
    closing.current = null;
  };
  const open = () => {
    keep();
    const rect = anchor.current?.getBoundingClientRect();
    if (rect) setPlace(popoverPlace(rect));
  };
  const closeSoon = () => {
    keep();
    closing.current = setTimeout(() => setPlace(null), CLOSE_DELAY_MS);
  };
  useEffect(() => keep, []);

  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="flex items-center gap-1 text-xs text-primary"
        aria-label={runningLabel(t, stat)}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={(event) => event.stopPropagation()}
        onMouseEnter={open}
        onMouseLeave={closeSoon}
        onFocus={open}
        onBlur={closeSoon}
      >
        <LoaderCircle className="size-3.5 animate-spin" aria-hidden />
        {changed ? (
          <>
            <span className="rounded-full bg-primary px-1.5 text-[10px] text-primary-foreground" aria-hidden>
              {stat.files}
            </span>
            <DiffStat {...stat} showFileCount={false} />
          </>
        ) : (
          t("kanban.running")
        )}
      </button>
      {place ? <ReasoningPopover place={place} reasoning={reasoning ?? []} onEnter={keep} onLeave={closeSoon} /> : null}
    </>
  );
}

/** Beside the indicator, 12 px inside the viewport at least. */
function popoverPlace(rect: DOMRect): { left: number; top: number } {
  const right = rect.right + 8;
  const left = right + POPOVER_WIDTH + VIEWPORT_MARGIN <= window.innerWidth ? right : rect.left - 8 - POPOVER_WIDTH;
  const maxHeight = Math.min(window.innerHeight * 0.5, 320);
  const top = Math.min(rect.top, window.innerHeight - VIEWPORT_MARGIN - maxHeight);
  return { left: Math.max(VIEWPORT_MARGIN, left), top: Math.max(VIEWPORT_MARGIN, top) };
}

function ReasoningPopover({
  place,
  reasoning,
  onEnter,
  onLeave,
}: {
  place: { left: number; top: number };
  reasoning: readonly ActivityStep[];
  onEnter(): void;
  onLeave(): void;
}) {
  const t = useTranslate();
  const list = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  useEffect(() => {
    const element = list.current;
    if (element && following.current) element.scrollTop = element.scrollHeight;
  }, [reasoning]);
  return (
    <div
      role="dialog"
      aria-label={t("kanban.reasoning")}
      className="fixed z-50 flex flex-col rounded-lg border bg-popover p-2 text-popover-foreground shadow-lg"
      style={{ left: place.left, top: place.top, width: POPOVER_WIDTH, maxHeight: "min(50vh, 20rem)" }}
      onMouseEnter={onEnter}
      onMouseLeave={onLeave}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
    >
      <p className="pb-1 text-xs font-semibold">{t("kanban.reasoning")}</p>
      <div
        ref={list}
        className="min-h-0 overflow-y-auto font-mono text-[11px]"
        onScroll={(event) => {
          const element = event.currentTarget;
          following.current = element.scrollHeight - element.scrollTop - element.clientHeight <= FOLLOW_DISTANCE;
        }}
      >
        {reasoning.length === 0 ? (
          <p className="text-muted-foreground">{t("kanban.noReasoning")}</p>
        ) : (
          reasoning.map((step, index) => (
            <p key={step.id ?? index} className={step.isError ? "text-destructive" : undefined}>
              {step.detail ?? step.label}
            </p>
          ))
        )}
      </div>
    </div>
  );
}
