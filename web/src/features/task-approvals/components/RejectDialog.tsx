import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { toast } from "@/features/toasts";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Textarea,
} from "@/ui/kit";

/** The reviewer's comment for the agent; saving is possible once it says something. */
export function RejectDialog({ onReject, onClose }: { onReject(comment: string): Promise<void>; onClose(): void }) {
  const t = useTranslate();
  const [comment, setComment] = useState("");
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    try {
      await onReject(comment);
      toast.success(t("tasks.rejectSuccess"));
      onClose();
    } catch (failure) {
      const message = failure instanceof Error ? failure.message.trim() : "";
      toast.error(message || t("tasks.rejectFailed"));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("tasks.rejectTitle")}</DialogTitle>
          <DialogDescription>{t("tasks.rejectBody")}</DialogDescription>
        </DialogHeader>
        <Textarea
          value={comment}
          placeholder={t("tasks.rejectCommentPlaceholder")}
          aria-label={t("tasks.rejectCommentPlaceholder")}
          onChange={(event) => setComment(event.target.value)}
        />
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button variant="destructive" disabled={saving || !comment.trim()} onClick={() => void save()}>
            {t("tasks.reject")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
