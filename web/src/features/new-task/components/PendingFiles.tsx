import { useEffect, useRef, useState, type ClipboardEvent, type DragEvent } from "react";
import { X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { ATTACHMENT_PICKER_ACCEPT, ATTACHMENTS_PER_TASK } from "@/features/tasks";
import { Button } from "@/ui/kit";
import { acceptPendingFiles } from "../model/draft";

export type PendingFile = { file: File; url: string };

const withPreview = (file: File): PendingFile => ({ file, url: URL.createObjectURL(file) });

/**
 * The files a form attaches once its task exists, each with a preview that
 * lives as long as the form. Each adding reports the texts of the files it
 * left out (none when all were taken).
 */
export function usePendingFiles(initial: readonly File[], onRefusals: (texts: string[]) => void) {
  const [pending, setPending] = useState<PendingFile[]>(() => initial.map(withPreview));
  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  useEffect(() => () => pendingRef.current.forEach((entry) => URL.revokeObjectURL(entry.url)), []);

  const add = (files: readonly File[]) => {
    if (files.length === 0) return;
    const result = acceptPendingFiles(pendingRef.current.length, files);
    const accepted = result.accepted.map(withPreview);
    pendingRef.current = [...pendingRef.current, ...accepted];
    setPending(pendingRef.current);
    onRefusals(result.refusals.map((refusal) => translate(refusal.key, refusal.params)));
  };
  const remove = (entry: PendingFile) => {
    URL.revokeObjectURL(entry.url);
    setPending((current) => current.filter((item) => item !== entry));
  };
  /** Drop and paste handlers for the whole form. */
  const formHandlers = {
    onDragOver: (event: DragEvent) => event.preventDefault(),
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      add([...event.dataTransfer.files]);
    },
    onPaste: (event: ClipboardEvent) => {
      const files = [...event.clipboardData.files];
      if (files.length === 0) return;
      event.preventDefault();
      add(files);
    },
  };
  return { pending, files: pending.map((entry) => entry.file), add, remove, formHandlers };
}

/** The pending files as thumbnails or names, each removable, and the picker that adds more. */
export function PendingFiles({
  pending,
  onAdd,
  onRemove,
}: {
  pending: readonly PendingFile[];
  onAdd(files: File[]): void;
  onRemove(entry: PendingFile): void;
}) {
  const t = useTranslate();
  const picker = useRef<HTMLInputElement>(null);
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium">{t("tasks.attachments")}</span>
      {pending.length > 0 ? (
        <ul className="flex flex-wrap gap-2" data-testid="pending-attachments">
          {pending.map((entry) => (
            <li key={entry.url} className="relative flex items-center gap-1 rounded-md border p-1 text-xs">
              {entry.file.type.startsWith("image/") ? (
                <img src={entry.url} alt={entry.file.name} className="size-14 rounded object-cover" />
              ) : (
                <span className="max-w-40 truncate">{entry.file.name}</span>
              )}
              <button
                type="button"
                aria-label={t("taskDetail.removeChoice", { name: entry.file.name })}
                onClick={() => onRemove(entry)}
              >
                <X className="size-3" aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        data-testid="new-task-attachment-picker"
        accept={ATTACHMENT_PICKER_ACCEPT}
        onChange={(event) => {
          onAdd([...(event.target.files ?? [])]);
          event.target.value = "";
        }}
      />
      <Button
        type="button"
        size="sm"
        variant="outline"
        className="self-start"
        disabled={pending.length >= ATTACHMENTS_PER_TASK}
        onClick={() => picker.current?.click()}
      >
        {t("tasks.uploadAttachment")}
      </Button>
      <p className="text-xs text-muted-foreground">{t("tasks.attachmentsHint")}</p>
    </div>
  );
}
