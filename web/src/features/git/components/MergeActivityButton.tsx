import { GitMerge } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button, Dialog, DialogBody, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit";
import { clearFinishedMerges, isPendingMerge, type MergeQueueEntry, type MergeQueueStatus } from "../flows/mergeQueue";
import { useMergeActivity } from "../hooks/useMergeActivity";
import { errorText } from "../model/errorText";

const STATUS_TEXT: Record<MergeQueueStatus, string> = {
  queued: "workspace.mergeQueued",
  merging: "kanban.merging",
  merged: "workspace.mergeCompleted",
  failed: "workspace.mergeUnsuccessful",
  skipped: "workspace.mergeSkipped",
  reverted: "workspace.mergeCancelled",
  blocked: "workspace.mergeBlocked",
};

async function resolve(entry: MergeQueueEntry): Promise<void> {
  try {
    await entry.resolveConflict?.();
  } catch (failure) {
    toast.error(errorText(failure, translate("workspace.mergeUnsuccessful")));
  }
}

function MergeActivityItem({ entry }: { entry: MergeQueueEntry }) {
  const t = useTranslate();
  const taskPath = `/projects/${encodeURIComponent(entry.projectId)}?task=${encodeURIComponent(entry.taskId)}`;
  return (
    <li className="rounded-lg border border-border p-3" data-task={entry.taskId}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        {entry.projectId ? (
          <Link className="font-medium underline" to={taskPath}>
            {entry.taskName}
          </Link>
        ) : (
          <span className="font-medium">{entry.taskName}</span>
        )}
        <span className="text-xs text-muted-foreground">{t(STATUS_TEXT[entry.status])}</span>
      </div>
      {entry.message ? <p className="mt-1 whitespace-pre-line text-sm">{entry.message}</p> : null}
      {entry.resolveConflict ? (
        <Button size="sm" className="mt-2" onClick={() => void resolve(entry)}>
          {t("workspace.resolveConflicts")}
        </Button>
      ) : null}
    </li>
  );
}

/**
 * The header's way to the page's column merges: shown while one of the
 * account's merges waits for its conflicts to be resolved.
 */
export function MergeActivityButton({ accountId }: { accountId: string | null }) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const entries = useMergeActivity().filter((entry) => entry.accountId === (accountId ?? ""));
  if (!entries.some((entry) => entry.resolveConflict)) return null;
  const finished = entries.some((entry) => !isPendingMerge(entry));
  return (
    <>
      <button
        type="button"
        aria-label={t("workspace.mergeActivity")}
        title={t("workspace.mergeActivity")}
        className="relative inline-flex size-9 items-center justify-center rounded-lg hover:bg-accent"
        onClick={() => setOpen(true)}
      >
        <GitMerge aria-hidden className="size-4" />
        <span aria-hidden className="absolute right-1 top-1 size-2 rounded-full bg-destructive" />
      </button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-w-lg">
          <DialogHeader>
            <DialogTitle>{t("workspace.mergeActivity")}</DialogTitle>
            <DialogDescription>{t("workspace.mergeActivityBody")}</DialogDescription>
          </DialogHeader>
          <DialogBody className="overflow-y-auto">
            <ul className="flex flex-col gap-2">
              {entries.map((entry) => (
                <MergeActivityItem key={entry.taskId} entry={entry} />
              ))}
            </ul>
            {finished ? (
              <Button size="sm" variant="outline" className="mt-3" onClick={() => clearFinishedMerges(accountId ?? "")}>
                {t("workspace.clearMergeResults")}
              </Button>
            ) : null}
          </DialogBody>
        </DialogContent>
      </Dialog>
    </>
  );
}
