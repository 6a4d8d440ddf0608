import { GitMerge } from "lucide-react";
import { Popover } from "radix-ui";
import { useState, useSyncExternalStore } from "react";
import { Link } from "react-router";
import { useAuth } from "@/features/auth";
import {
  clearFinishedMerges,
  isPendingMerge,
  mergeQueueEntries,
  subscribeMergeQueue,
  type MergeQueueEntry,
  type MergeQueueStatus,
} from "@/features/git";
import { projectPagePath } from "@/features/projects";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";

const STATUS_TEXT: Record<MergeQueueStatus, string> = {
  queued: "workspace.mergeQueued",
  merging: "kanban.merging",
  merged: "workspace.mergeCompleted",
  failed: "workspace.mergeUnsuccessful",
  skipped: "workspace.mergeSkipped",
  reverted: "workspace.mergeCancelled",
  blocked: "workspace.mergeBlocked",
};

/** The recorded merges of the current account, shown while one of them waits for its conflicts to be resolved. */
export function MergeActivity() {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const all = useSyncExternalStore(subscribeMergeQueue, mergeQueueEntries);
  const entries = all.filter((entry) => entry.accountId === currentAccount?.id);
  if (!currentAccount || !entries.some((entry) => entry.resolveConflict)) return null;
  const finished = entries.some((entry) => !isPendingMerge(entry));
  return (
    <Popover.Root>
      <Popover.Trigger
        aria-label={t("workspace.mergeActivity")}
        title={t("workspace.mergeActivity")}
        className="relative inline-flex size-9 items-center justify-center rounded-lg hover:bg-accent"
      >
        <GitMerge aria-hidden className="size-4" />
        <span aria-hidden className="absolute right-1 top-1 size-2 rounded-full bg-amber-500" />
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={6}
          aria-label={t("workspace.mergeActivity")}
          className="z-50 flex w-80 flex-col gap-2 rounded-lg border bg-popover p-3 text-sm text-popover-foreground shadow-lg"
        >
          <p className="font-medium">{t("workspace.mergeActivity")}</p>
          <p className="text-xs text-muted-foreground">{t("workspace.mergeActivityBody")}</p>
          <ul className="flex flex-col gap-2">
            {entries.map((entry) => (
              <MergeLine key={entry.taskId} entry={entry} />
            ))}
          </ul>
          {finished ? (
            <Button variant="outline" size="sm" onClick={() => clearFinishedMerges(currentAccount.id)}>
              {t("workspace.clearMergeResults")}
            </Button>
          ) : null}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

function MergeLine({ entry }: { entry: MergeQueueEntry }) {
  const t = useTranslate();
  const [resolving, setResolving] = useState(false);
  const resolve = async (action: () => Promise<unknown>) => {
    setResolving(true);
    try {
      await action();
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || t("workspace.mergeUnsuccessful"));
    } finally {
      setResolving(false);
    }
  };
  const taskLink = `${projectPagePath(entry.projectId)}?task=${encodeURIComponent(entry.taskId)}`;
  return (
    <li className="flex flex-col gap-1 rounded-md border p-2">
      <Link to={taskLink} className="font-medium hover:underline">
        {entry.taskName}
      </Link>
      <span className="text-xs text-muted-foreground">{t(STATUS_TEXT[entry.status])}</span>
      {entry.message ? <span className="text-xs">{entry.message}</span> : null}
      {entry.resolveConflict ? (
        <Button size="sm" disabled={resolving} onClick={() => void resolve(entry.resolveConflict!)}>
          {t("workspace.resolveConflicts")}
        </Button>
      ) : null}
    </li>
  );
}
