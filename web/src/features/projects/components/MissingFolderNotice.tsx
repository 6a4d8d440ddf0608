import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit";
import { projectLocalPaths } from "@/features/project-settings";

const NOTICE_DELAY_MS = 1000;

/**
 * In the desktop application, a moment after a project opens without a
 * folder on this computer: a notice saying so, dismissed for this page.
 */
export function MissingFolderNotice({ projectId }: { projectId: string }) {
  const t = useTranslate();
  const { user } = useAuth();
  const [localPaths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  const hasFolder = Boolean(localPaths[projectId]?.trim());
  const [dueFor, setDueFor] = useState<string | null>(null);
  const [dismissedFor, setDismissedFor] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktopApp()) return;
    const timer = window.setTimeout(() => setDueFor(projectId), NOTICE_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [projectId]);
  const open = dueFor === projectId && dismissedFor !== projectId && !hasFolder;
  if (!open) return null;
  const dismiss = () => setDismissedFor(projectId);
  return (
    <Dialog open onOpenChange={(next) => !next && dismiss()}>
      <DialogContent role="alertdialog" data-testid="missing-folder-notice">
        <DialogHeader>
          <DialogTitle>{t("projectPage.missingFolderTitle")}</DialogTitle>
          <DialogDescription>{t("projectPage.missingFolderBody")}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button onClick={dismiss}>{t("projectPage.missingFolderContinue")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
