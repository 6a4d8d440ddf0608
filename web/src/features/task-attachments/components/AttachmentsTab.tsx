import { Download, Paperclip, PenLine, RefreshCw, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  ATTACHMENT_PICKER_ACCEPT,
  ATTACHMENTS_PER_TASK,
  formatFileSize,
  signedAttachmentUrl,
  type TaskAttachment,
} from "@/features/tasks";
import { taskLevelAttachments } from "../model/attachmentList";
import type { TaskAttachmentsState } from "../model/useTaskAttachments";
import { ImageAnnotationDialog } from "./ImageAnnotationDialog";

interface AttachmentsTabProps {
  state: TaskAttachmentsState;
  currentUserId: string | null;
  readOnly?: boolean;
}

/** The task's own files: preview, download, replace and delete of one's own, and upload. */
export function AttachmentsTab({ state, currentUserId, readOnly = false }: AttachmentsTabProps) {
  const t = useTranslate();
  const picker = useRef<HTMLInputElement>(null);
  const items = taskLevelAttachments(state.attachments);
  const full = state.attachments.length >= ATTACHMENTS_PER_TASK;
  const canUpload = !readOnly && !state.uploading && !full;

  const upload = (file: File | undefined) => {
    if (file && canUpload) state.uploadAttachment(file).catch(() => undefined);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    upload(event.dataTransfer.files[0]);
  };

  return (
    <section className="flex flex-col gap-3" onDragOver={(event) => event.preventDefault()} onDrop={onDrop}>
      <div className="flex items-center gap-3">
        <Button type="button" size="sm" variant="outline" disabled={!canUpload} onClick={() => picker.current?.click()}>
          <Paperclip /> {t("tasks.uploadFile")}
        </Button>
        <input
          ref={picker}
          type="file"
          hidden
          accept={ATTACHMENT_PICKER_ACCEPT}
          data-testid="attachment-picker"
          onChange={(event) => {
            upload(event.target.files?.[0]);
            event.target.value = "";
          }}
        />
        <span className="text-xs text-muted-foreground">
          {t("tasks.attachmentLimit", { count: ATTACHMENTS_PER_TASK })}
        </span>
      </div>
      {state.error ? (
        <p role="alert" className="text-sm text-destructive">
          {state.error}
        </p>
      ) : null}
      {state.loading && items.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("tasks.loadingAttachments")}</p>
      ) : items.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("tasks.noAttachments")}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {items.map((item) => (
            <AttachmentItem
              key={item.id}
              item={item}
              state={state}
              own={!readOnly && item.uploaded_by === currentUserId}
              canWrite={!readOnly}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

interface AttachmentItemProps {
  item: TaskAttachment;
  state: TaskAttachmentsState;
  own: boolean;
  canWrite: boolean;
}

/**
 * How a drawn image is kept: in place of one's own file; as a new file
 * beside someone else's, which only its uploader may replace.
 */
function annotationSaver({ item, state, own, canWrite }: AttachmentItemProps) {
  if (own) return (file: File) => state.replaceAttachment(item, file);
  return canWrite ? (file: File) => state.uploadAttachment(file) : undefined;
}

function AttachmentItem(props: AttachmentItemProps) {
  const { item, state, own } = props;
  const t = useTranslate();
  const replacer = useRef<HTMLInputElement>(null);
  const [annotating, setAnnotating] = useState(false);
  const isImage = item.content_type.startsWith("image/");
  const uploader = item.uploader?.full_name || item.uploader?.email || t("activity.member");
  const details = [uploader, formatFileSize(item.byte_size), new Date(item.created_at).toLocaleDateString("it-IT")];
  // In the desktop window a new tab is the system browser; the signed
  // address answers with the file as a download under its own name.
  const download = async () => {
    try {
      await openExternalUrl(await state.getSignedUrl(item));
    } catch (failure) {
      console.error("Download dell'allegato non riuscito:", failure);
    }
  };
  return (
    <li className="flex items-center gap-3 rounded-md border p-2" data-testid="attachment-item">
      {isImage ? <ImagePreview item={item} /> : null}
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{item.file_name}</p>
        <p className="text-xs text-muted-foreground">{details.join(" · ")}</p>
      </div>
      <Button
        type="button"
        size="icon"
        variant="ghost"
        aria-label={t("tasks.downloadNamed", { name: item.file_name })}
        onClick={() => void download()}
      >
        <Download />
      </Button>
      {isImage ? (
        <Button
          type="button"
          size="icon"
          variant="ghost"
          aria-label={t("tasks.editImageNamed", { name: item.file_name })}
          onClick={() => setAnnotating(true)}
        >
          <PenLine />
        </Button>
      ) : null}
      {annotating ? (
        <ImageAnnotationDialog
          attachment={item}
          signedUrl={state.getSignedUrl}
          onSave={annotationSaver(props)}
          onClose={() => setAnnotating(false)}
        />
      ) : null}
      {own ? (
        <>
          <Button
            type="button"
            size="icon"
            variant="ghost"
            disabled={state.uploading}
            aria-label={t("tasks.replaceNamed", { name: item.file_name })}
            onClick={() => replacer.current?.click()}
          >
            <RefreshCw />
          </Button>
          <input
            ref={replacer}
            type="file"
            hidden
            accept={ATTACHMENT_PICKER_ACCEPT}
            data-testid="attachment-replacer"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) state.replaceAttachment(item, file).catch(() => undefined);
            }}
          />
          <Button
            type="button"
            size="icon"
            variant="ghost"
            aria-label={t("tasks.deleteNamed", { name: item.file_name })}
            onClick={() => state.deleteAttachment(item.id).catch(() => undefined)}
          >
            <Trash2 />
          </Button>
        </>
      ) : null}
    </li>
  );
}

/** An image attachment shown inline, lazily, with a notice when it cannot be shown. */
export function ImagePreview({ item }: { item: TaskAttachment }) {
  const t = useTranslate();
  const [url, setUrl] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let current = true;
    signedAttachmentUrl(item.storage_path)
      .then((signed) => current && setUrl(signed))
      .catch(() => current && setFailed(true));
    return () => {
      current = false;
    };
  }, [item]);
  if (failed) return <span className="text-xs text-muted-foreground">{t("tasks.previewUnavailable")}</span>;
  return url ? (
    <img src={url} alt="" loading="lazy" className="h-28 w-auto rounded" onError={() => setFailed(true)} />
  ) : null;
}
