import { Plus } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { Button } from "@/ui/kit";
import { useNewTaskDialog } from "./useNewTaskDialog";

interface NewTaskButtonProps {
  /** The project a task is made in; null where the projects are offered instead. */
  projectId: string | null;
  projects?: ReadonlyArray<{ id: string; name: string }>;
}

/** "Nuova attività" for a board's toolbar: opens the new task dialog for the signed-in user. */
export function NewTaskButton({ projectId, projects }: NewTaskButtonProps) {
  const t = useTranslate();
  const { currentAccount, profile, user } = useAuth();
  const me = user
    ? {
        id: user.id,
        email: profile?.email ?? user.email ?? "",
        full_name: profile?.full_name ?? null,
        avatar: profile?.avatar ?? null,
      }
    : null;
  const { openNewTask, dialog } = useNewTaskDialog({ accountId: currentAccount?.id ?? null, me, projects });
  if (!currentAccount || !me) return null;
  return (
    <>
      <Button size="sm" onClick={() => openNewTask({ projectId })}>
        <Plus aria-hidden /> {t("tasks.newActivity")}
      </Button>
      {dialog}
    </>
  );
}
