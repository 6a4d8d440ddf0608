import { useId, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { moveTaskToProject } from "@/features/tasks";
import { Button, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit";

interface MoveTaskToProjectDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  task: { accountId: string; projectId: string; taskId: string };
  currentProjectName: string;
  /** The account's other projects. */
  projects: ReadonlyArray<{ id: string; name: string }>;
  subtaskCount: number;
  onMoved(targetProjectId: string): void;
}

/** Moves the task, with its subtasks, into another project of the account. */
export function MoveTaskToProjectDialog(props: MoveTaskToProjectDialogProps) {
  const t = useTranslate();
  const field = useId();
  const others = [...props.projects]
    .filter((project) => project.id !== props.task.projectId)
    .sort((a, b) => a.name.localeCompare(b.name, "it"));
  const [targetId, setTargetId] = useState("");
  const [failure, setFailure] = useState<string | null>(null);
  const [moving, setMoving] = useState(false);

  const confirm = async () => {
    const target = others.find((project) => project.id === targetId);
    if (!target || moving) return;
    setMoving(true);
    setFailure(null);
    try {
      await moveTaskToProject(props.task, target.id);
      toast.success(translate("tasks.movedTo", { name: target.name }));
      props.onOpenChange(false);
      props.onMoved(target.id);
    } catch (caught) {
      setFailure((caught instanceof Error && caught.message.trim()) || translate("tasks.moveFailed"));
    } finally {
      setMoving(false);
    }
  };

  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent busy={moving}>
        <DialogHeader>
          <DialogTitle>{t("tasks.moveTask")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-3 text-sm">
          <p>{t("tasks.moveTaskBody")}</p>
          <label htmlFor={field} className="font-medium">
            {t("tasks.destProject")}
          </label>
          <select
            id={field}
            className="h-9 rounded-md border bg-card px-2"
            value={targetId}
            onChange={(event) => setTargetId(event.target.value)}
          >
            <option value="">{t("tasks.chooseProject")}</option>
            {others.map((project) => (
              <option key={project.id} value={project.id}>
                {project.name}
              </option>
            ))}
          </select>
          <p className="text-xs text-muted-foreground">
            {t("tasks.currentProject", { name: props.currentProjectName })}
          </p>
          <p>{t("tasks.moveTaskHint")}</p>
          {props.subtaskCount > 0 ? <p>{t("tasks.moveChildren", { count: props.subtaskCount })}</p> : null}
          <p className="text-muted-foreground">{t("tasks.moveLinksHint")}</p>
          {failure ? (
            <p role="alert" className="text-destructive">
              {failure}
            </p>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="ghost" onClick={() => props.onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button type="button" disabled={!targetId || moving} onClick={() => void confirm()}>
            {t("tasks.moveConfirm")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
