import { Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { NEW_PROJECT_EVENT } from "@/features/desktop-menus";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { readNewProjectDraft } from "../model/wizard";
import { NewProjectController } from "./NewProjectController";

/**
 * The "new project" button, for members who may create projects; the
 * wizard also opens from the application menu and reopens after a reload
 * when it was open.
 */
export function NewProjectEntry({ canCreate }: { canCreate: boolean }) {
  const t = useTranslate();
  const [open, setOpen] = useState(() => readNewProjectDraft()?.open === true);
  useEffect(() => {
    const show = () => setOpen(true);
    window.addEventListener(NEW_PROJECT_EVENT, show);
    return () => window.removeEventListener(NEW_PROJECT_EVENT, show);
  }, []);
  return (
    <>
      {canCreate ? (
        <Button
          type="button"
          variant="ghost"
          size="icon"
          className="size-9 shrink-0"
          aria-label={t("dashboard.newProject")}
          title={t("dashboard.newProject")}
          data-tobbin-guide="new-project"
          onClick={() => setOpen(true)}
        >
          <Plus aria-hidden />
        </Button>
      ) : null}
      <NewProjectController open={open} onOpenChange={setOpen} />
    </>
  );
}
