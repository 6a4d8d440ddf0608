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
} from "@/ui/kit";

/** The project's description, read only. */
export function ProjectDescriptionDialog({
  projectName,
  description,
  open,
  onOpenChange,
}: {
  projectName: string;
  description: string | null;
  open: boolean;
  onOpenChange(open: boolean): void;
}) {
  const t = useTranslate();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("projectPage.descriptionTitle")}</DialogTitle>
          <DialogDescription>{projectName}</DialogDescription>
        </DialogHeader>
        <DialogBody>
          <p className="whitespace-pre-wrap text-sm">{description || t("projectPage.noDescription")}</p>
        </DialogBody>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.close")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
