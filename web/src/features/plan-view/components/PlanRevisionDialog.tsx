import { useState } from "react";
import type { PlanChange } from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Textarea,
} from "@/ui/kit";
import { PlanChangeList } from "./PlanHistory";

/** The edit's changes with the reason for them, confirmed once as the plan's next version. */
export function PlanRevisionDialog({
  version,
  changes,
  busy,
  onConfirm,
  onClose,
}: {
  version: number;
  changes: PlanChange[];
  busy: boolean;
  onConfirm: (note: string) => void;
  onClose: () => void;
}) {
  const t = useTranslate();
  const [note, setNote] = useState("");
  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent busy={busy} className="max-w-2xl" data-testid="plan-revision-dialog">
        <DialogHeader>
          <DialogTitle>{t("projectPlan.confirmRevisionTitle", { version })}</DialogTitle>
          <DialogDescription>{t("projectPlan.confirmRevisionHint")}</DialogDescription>
        </DialogHeader>
        <DialogBody className="space-y-3">
          <PlanChangeList changes={changes} />
          <label className="block space-y-1 text-sm">
            <span className="font-medium">{t("projectPlan.revisionReason")}</span>
            <Textarea value={note} maxLength={1000} onChange={(event) => setNote(event.target.value)} />
          </label>
        </DialogBody>
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button disabled={busy} onClick={() => onConfirm(note)}>
            {t("projectPlan.publishVersion")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
