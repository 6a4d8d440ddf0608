import { Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { NEW_PROJECT_EVENT } from "@/features/desktop-menus";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { readNewProjectDraft } from "../model/wizard";
import { NewProjectController } from "./NewProjectController";

/** The "new project" button, also opened by the application menu; reopens after a reload when it was open. */
export function NewProjectEntry() {
  const t = useTranslate();
  const [open, setOpen] = useState(() => readNewProjectDraft()?.open === true);
  useEffect(() => {
    const show = () => setOpen(true);
    window.addEventListener(NEW_PROJECT_EVENT, show);
    return () => window.removeEventListener(NEW_PROJECT_EVENT, show);
  }, []);
  return (
    <>
      <Button type="button" size="sm" onClick={() => setOpen(true)}>
        <Plus aria-hidden className="size-4" />
        {t("dashboard.newProject")}
      </Button>
      <NewProjectController open={open} onOpenChange={setOpen} />
    </>
  );
}
