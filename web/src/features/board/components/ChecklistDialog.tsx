import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { toast } from "@/features/toasts";
import {
  Button,
  Checkbox,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Textarea,
} from "@/ui/kit";
import {
  approveTaskReviewChecklist,
  emitTasksChanged,
  saveIncompleteTaskReview,
  updateTaskAtomic,
  type ChecklistItem,
  type ColumnDefinition,
} from "@/features/tasks";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";
import { verificationPlan } from "../model/checklist";
import { failureText } from "../hooks/useBoardActions";
import { TaskBranchRunButton } from "@/features/run-app";

const NOTES_LIMIT = 5000;

export interface ChecklistDialogProps {
  task: KanbanTask;
  accountId: string;
  readOnly: boolean;
  columns: ColumnDefinition[];
  /** The task's project, for trying its branch with the run app before verifying. */
  project: BoardProject | undefined;
  onClose(): void;
  /** After a save that sent the task back to a column. */
  onReturned(columnId: string): void;
}

/** The reviewers' checklist of a task, verified here: partly, with notes and a return column, or in full. */
export function ChecklistDialog(props: ChecklistDialogProps) {
  const t = useTranslate();
  const { task } = props;
  const [items, setItems] = useState<ChecklistItem[]>(() => structuredClone(task.review_checklist ?? []));
  const [notes, setNotes] = useState(task.review_notes ?? "");
  const [returnColumn, setReturnColumn] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [expectedUpdatedAt] = useState(task.updated_at ?? "");
  const incomplete = items.some((item) => item.checked !== true);
  const offered = props.columns.filter((column) => column.id !== task.boardColumn);

  const save = async () => {
    if (props.readOnly || saving) return;
    const plan = verificationPlan({
      items,
      notes,
      returnColumn,
      offeredColumns: offered.map((column) => column.id),
      canWriteComments: true,
    });
    if (plan.kind === "refused") return setError(t(plan.reasonKey));
    const ref = { accountId: props.accountId, projectId: task.project_id, taskId: task.id };
    setSaving(true);
    try {
      if (plan.kind === "incomplete-with-notes") {
        await saveIncompleteTaskReview(ref, { checklist: items, notes: plan.notes, columnId: plan.columnId });
        props.onReturned(plan.columnId);
      } else if (plan.kind === "incomplete") {
        await updateTaskAtomic({ ...ref, updates: { review_checklist: items, review_notes: plan.notes } });
      } else {
        await approveTaskReviewChecklist(ref, { expectedUpdatedAt, checklist: items, notes: plan.notes });
      }
      emitTasksChanged(task.project_id);
      toast.success(plan.kind === "approve" ? t("checklist.approved") : t("checklist.saved"));
      props.onClose();
    } catch (failure) {
      setError(failureText(failure, "checklist.saveFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && props.onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>
            {props.readOnly ? t("checklist.titleReadOnly") : t("checklist.titleVerify")}: {task.name}
          </DialogTitle>
          <DialogDescription>
            {props.readOnly ? t("checklist.descriptionReadOnly") : t("checklist.description")}
          </DialogDescription>
        </DialogHeader>
        {props.project && isAgentRuntimeAvailable() ? (
          <div className="flex items-center gap-2 text-sm">
            <span className="text-muted-foreground">{t("checklist.tryRun")}</span>
            <TaskBranchRunButton task={task} project={props.project} />
          </div>
        ) : null}
        {task.human_review_approved_by ? <p className="text-sm">{t("checklist.alreadyApproved")}</p> : null}
        <ul className="flex flex-col gap-2">
          {items.map((item, index) => (
            <li key={item.id ?? index} className="flex items-start gap-2 text-sm">
              <Checkbox
                checked={item.checked === true}
                disabled={props.readOnly}
                aria-label={item.text}
                onCheckedChange={(checked) =>
                  setItems((current) =>
                    current.map((entry, at) => (at === index ? { ...entry, checked: checked === true } : entry)),
                  )
                }
              />
              <span>{item.text}</span>
            </li>
          ))}
        </ul>
        {incomplete || notes ? (
          <label className="flex flex-col gap-1 text-sm">
            <span>
              {t("checklist.notes")} {incomplete ? t("checklist.notesIncomplete") : null}
            </span>
            <Textarea
              value={notes}
              maxLength={NOTES_LIMIT}
              disabled={props.readOnly}
              onChange={(event) => setNotes(event.target.value)}
            />
          </label>
        ) : null}
        {incomplete && notes.trim() ? (
          <div className="flex flex-col gap-1 text-sm">
            <p className="text-muted-foreground">{t("checklist.notesPublished")}</p>
            <label className="flex flex-col gap-1">
              {t("checklist.returnColumn")}
              <select
                className="h-9 rounded-md border bg-card px-2"
                value={returnColumn}
                onChange={(event) => setReturnColumn(event.target.value)}
              >
                <option value="">{t("checklist.returnColumnPlaceholder")}</option>
                {offered.map((column) => (
                  <option key={column.id} value={column.id}>
                    {column.title}
                  </option>
                ))}
              </select>
            </label>
          </div>
        ) : null}
        {error ? <p className="text-sm text-destructive">{error}</p> : null}
        <DialogFooter>
          <Button variant="outline" onClick={props.onClose}>
            {props.readOnly ? t("common.close") : t("common.cancel")}
          </Button>
          {props.readOnly ? null : (
            <Button disabled={saving} onClick={() => void save()}>
              {incomplete ? t("checklist.saveVerify") : t("checklist.approveManually")}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
