import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { useProjectReuse } from "./useProjectReuse";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { projectPagePath } from "../model/projectViews";
import { useProjectEntry } from "./useProjectEntry";

export type ProjectDialog =
  "delete" | "duplicate" | "template" | "members" | "description" | "settings" | "autopilot" | "mcp" | null;

function messageOf(failure: unknown, fallbackKey: string, t: (key: string) => string): string {
  return failure instanceof Error && failure.message ? failure.message : t(fallbackKey);
}

/** Where the page goes once an action is done: a page of the application, or away from a deleted project. */
export interface ProjectPageExits {
  openPage(path: string): void;
  leaveDeletedProject(): void;
}

/**
 * The project a page shows and the actions on the project itself: delete,
 * duplicate, save as template. By default the page's own window moves on;
 * `exits` sends it elsewhere.
 */
export function useProjectPageActions(
  projectId: string,
  onProjectDeleted?: (id: string) => void,
  exits?: ProjectPageExits,
) {
  const t = useTranslate();
  const navigate = useNavigate();
  const openPage = exits ? exits.openPage : (path: string) => void navigate(path);
  const leaveDeletedProject = exits ? exits.leaveDeletedProject : () => void navigate("/dashboard", { replace: true });
  const { currentAccount } = useAuth();
  const accountRef = useRef(currentAccount?.id ?? null);
  accountRef.current = currentAccount?.id ?? null;
  const entry = useProjectEntry(projectId);
  const reuse = useProjectReuse({ loadTemplates: false });
  const [dialog, setDialog] = useState<ProjectDialog>(null);
  const [busy, setBusy] = useState(false);
  const project = entry.project;

  const runBusy = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const deleteProject = () =>
    runBusy(async () => {
      try {
        await entry.deleteProject(projectId);
      } catch (failure) {
        toast.error(messageOf(failure, "projectActions.deleteFailed", t));
        return;
      }
      setDialog(null);
      toast.success(t("projectActions.deleted"));
      leaveDeletedProject();
      onProjectDeleted?.(projectId);
    });

  const duplicate = (name: string) =>
    runBusy(async () => {
      const accountAtStart = accountRef.current;
      try {
        const id = await reuse.duplicateProject(projectId, name);
        setDialog(null);
        toast.success(t("projectActions.duplicated"));
        // A copy made for an account the person has since left is reported, not opened.
        if (accountAtStart === accountRef.current) openPage(projectPagePath(id));
      } catch (failure) {
        toast.error(messageOf(failure, "projectActions.duplicateFailed", t));
      }
    });

  const saveTemplate = (name: string) =>
    runBusy(async () => {
      try {
        await reuse.saveTemplate(projectId, name, project?.description ?? null);
        setDialog(null);
        toast.success(t("projectActions.templateSaved"));
      } catch (failure) {
        toast.error(messageOf(failure, "projectActions.templateFailed", t));
      }
    });

  return { ...entry, dialog, setDialog, busy, deleteProject, duplicate, saveTemplate };
}
