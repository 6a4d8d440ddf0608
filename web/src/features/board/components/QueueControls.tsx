import { LoaderCircle, Play, Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";

/** Runs the user's queued tasks on this computer, or stops the queues that run. */
export function QueueControls({
  running,
  busy,
  queuedCount,
  onRun,
  onStop,
}: {
  running: boolean;
  busy: boolean;
  queuedCount: number;
  onRun(): void;
  onStop(): void;
}) {
  const t = useTranslate();
  if (running)
    return (
      <Button size="sm" variant="destructive" onClick={onStop}>
        <Square /> {t("queue.stop")}
      </Button>
    );
  return (
    <Button size="sm" variant="outline" disabled={busy || queuedCount === 0} onClick={onRun}>
      {busy ? <LoaderCircle className="animate-spin" /> : <Play />} {t("queue.run", { count: queuedCount })}
    </Button>
  );
}
