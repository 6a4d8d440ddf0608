import { useState } from "react";
import { LoaderCircle, Play, Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit";
import type { QueueCandidate, RemoteQueueState } from "../model/remoteQueue";

/** The queue on another computer: where it can start, whether it already runs there, and the start. */
export interface RemoteQueue {
  state: RemoteQueueState;
  alreadyRunning: boolean;
  onRun(candidate: QueueCandidate): void;
}

/**
 * Runs the user's queued tasks on this computer, or stops the queues that
 * run; where agents cannot run in this window, starts the queue on a
 * computer that serves the projects.
 */
export function QueueControls({
  running,
  busy,
  queuedCount,
  onRun,
  onStop,
  remote,
  compact = false,
  localDisabled,
  localTitle,
}: {
  running: boolean;
  busy: boolean;
  queuedCount: number;
  onRun(): void;
  onStop(): void;
  /** Set where the queue cannot run in this window. */
  remote: RemoteQueue | null;
  /** The short labels of narrow places (a project's header, a widget). */
  compact?: boolean;
  /** Why the local run cannot start, beyond an empty queue; default: only an empty queue. */
  localDisabled?: boolean;
  localTitle?: string;
}) {
  const t = useTranslate();
  const runLabel = t(compact ? "queue.runCompact" : "queue.run", { count: queuedCount });
  const [picking, setPicking] = useState<QueueCandidate[] | null>(null);
  if (remote) {
    if (remote.alreadyRunning)
      return (
        <Button size="sm" variant="outline" disabled title={t("queue.alreadyTitle")}>
          <Play /> {t(compact ? "queue.alreadyCompact" : "queue.already")}
        </Button>
      );
    const { state } = remote;
    const candidates = state.kind === "ready" ? state.candidates : [];
    const title =
      state.kind === "blocked"
        ? t(state.reason)
        : candidates.length === 1
          ? t("queue.startOn", { name: candidates[0].name })
          : t("queue.pickComputer");
    return (
      <>
        <Button
          size="sm"
          variant="outline"
          title={title}
          disabled={busy || state.kind === "blocked"}
          onClick={() => (candidates.length === 1 ? remote.onRun(candidates[0]) : setPicking(candidates))}
        >
          {busy ? <LoaderCircle className="animate-spin" /> : <Play />} {runLabel}
        </Button>
        {picking ? (
          <ComputerPicker
            candidates={picking}
            onPick={(candidate) => {
              setPicking(null);
              remote.onRun(candidate);
            }}
            onClose={() => setPicking(null)}
          />
        ) : null}
      </>
    );
  }
  if (running)
    return (
      <Button size="sm" variant="destructive" onClick={onStop}>
        <Square /> {t(compact ? "queue.stopCompact" : "queue.stop")}
      </Button>
    );
  return (
    <Button
      size="sm"
      variant="outline"
      title={localTitle}
      disabled={busy || queuedCount === 0 || localDisabled === true}
      onClick={onRun}
    >
      {busy ? <LoaderCircle className="animate-spin" /> : <Play />} {runLabel}
    </Button>
  );
}

function ComputerPicker({
  candidates,
  onPick,
  onClose,
}: {
  candidates: QueueCandidate[];
  onPick(candidate: QueueCandidate): void;
  onClose(): void;
}) {
  const t = useTranslate();
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent data-testid="queue-computer-picker">
        <DialogHeader>
          <DialogTitle>{t("queue.pickComputer")}</DialogTitle>
          <DialogDescription>{t("queue.pickComputerBody")}</DialogDescription>
        </DialogHeader>
        <ul className="flex flex-col gap-2">
          {candidates.map((candidate) => (
            <li key={candidate.id}>
              <button
                type="button"
                className="flex w-full flex-col items-start rounded border px-3 py-2 text-left text-sm hover:bg-accent"
                onClick={() => onPick(candidate)}
              >
                <span className="font-medium">{candidate.name}</span>
                {candidate.platform ? (
                  <span className="text-xs text-muted-foreground">{candidate.platform}</span>
                ) : null}
              </button>
            </li>
          ))}
        </ul>
      </DialogContent>
    </Dialog>
  );
}
