import { useEffect, useState, type FormEvent } from "react";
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
  Input,
  Label,
} from "@/ui/kit";

/** Asks for the project's name before deleting it for good. */
export function DeleteProjectDialog({
  open,
  projectName,
  busy,
  onOpenChange,
  onConfirm,
}: {
  open: boolean;
  projectName: string;
  busy: boolean;
  onOpenChange(open: boolean): void;
  onConfirm(): void;
}) {
  const t = useTranslate();
  const [typed, setTyped] = useState("");
  useEffect(() => {
    if (open) setTyped("");
  }, [open]);
  const matches = typed.trim() !== "" && typed.trim() === projectName.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (matches && !busy) onConfirm();
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent busy={busy} data-testid="delete-project-dialog">
        <form onSubmit={submit} className="contents">
          <DialogHeader>
            <DialogTitle>{t("projectActions.deleteTitle")}</DialogTitle>
            <DialogDescription>{t("projectActions.deleteBody", { name: projectName })}</DialogDescription>
          </DialogHeader>
          <DialogBody className="flex flex-col gap-2">
            <Label htmlFor="delete-project-name">{t("projectActions.deleteNameLabel")}</Label>
            <Input
              id="delete-project-name"
              value={typed}
              placeholder={projectName}
              onChange={(event) => setTyped(event.target.value)}
            />
          </DialogBody>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={busy} onClick={() => onOpenChange(false)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" variant="destructive" disabled={!matches || busy}>
              {t("projectActions.deleteConfirm")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
