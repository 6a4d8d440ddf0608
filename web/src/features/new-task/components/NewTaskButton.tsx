import { Plus } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { Button } from "@/ui/kit";
import type { NewTaskDialogProps } from "./NewTaskDialog";

/** The signed-in user as the new task's default assignee and its files' uploader; null when signed out. */
export function useNewTaskAuthor(): NewTaskDialogProps["me"] | null {
  const { profile, user } = useAuth();
  return user
    ? {
        id: user.id,
        email: profile?.email ?? user.email ?? "",
        full_name: profile?.full_name ?? null,
        avatar: profile?.avatar ?? null,
      }
    : null;
}

/** "Nuova attività" as toolbars show it; `onClick` opens whichever new task dialog the page holds. */
export function NewTaskTrigger({ onClick, disabled }: { onClick(): void; disabled?: boolean }) {
  const t = useTranslate();
  return (
    <Button size="sm" disabled={disabled} onClick={onClick} data-tobbin-guide="new-task">
      <Plus aria-hidden /> {t("tasks.newActivity")}
    </Button>
  );
}
