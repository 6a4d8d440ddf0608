import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { archiveTaskAtomic, deleteTaskAtomic } from "@/features/tasks";
import { taskBranchName } from "@/features/git";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit";
import type { TaskDetailData } from "../model/useTaskDetail";
import { saveEditedTask } from "../model/saveTask";
import { taskEditorSteps, type EditorScope } from "../model/taskEditorSteps";
import {
  formValuesOf,
  inheritedStartBranch,
  taskFormErrors,
  type TaskFormErrors,
  type TaskFormValues,
} from "../model/taskForm";
import { TaskFormFields, type TaskFormContext } from "./TaskFormFields";

/**
 * What the board that opened the editor does its own way: archive and
 * delete (with the git clean-up and an undo), and the footer's checklist and
 * reject actions, which are the board's.
 */
export interface TaskEditorHost {
  archive?(): void;
  remove?(): void;
  footer?: ReactNode;
  /** A save went through: the host's undo history takes the step. */
  saved?(): void;
}

interface TaskEditorProps {
  data: TaskDetailData;
  scope: Omit<EditorScope, "task" | "project" | "projectTasks">;
  context: Omit<TaskFormContext, "taskId" | "projectTasks" | "agents" | "startBranch" | "agentRunMs">;
  /** The project's folder on this computer, where the start branch is picked from its git tree. */
  gitFolder: string | null;
  onSaved(): void;
  onGone(): void;
  /** The main button's text: the approval decision it also sends, or a plain save. */
  submitLabel?: string;
  /** On the review tab the form stays mounted (its edits kept) but out of sight. */
  fieldsHidden?: boolean;
  /** Shown in the footer instead of the task's own actions (the review tab's note). */
  footerNote?: string;
  /** Offered when the account has another project. */
  onMoveToProject?(): void;
  /** Offered to users who may write while the task's agent is not running. */
  onReset?(): void;
  /** A failed approval step: the editor's host shows the review tab. */
  onApprovalFailed?(): void;
  host?: TaskEditorHost;
}

function failureText(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("tasks.saveError");
}

/** The base a task's branch starts from when it names none, for the editor's loaded project. */
function derivedBaseBranch(data: TaskDetailData, parentId: string | null): string | null {
  return inheritedStartBranch(data.project, data.projectTasks, parentId);
}

/** The branch the task has, or the one its first run will create. */
function ownBranchOf(data: TaskDetailData): string | null {
  const { task, project } = data;
  const recorded = task.git_branch?.trim();
  if (recorded) return recorded;
  return task.create_git_branch === false ? null : taskBranchName(task.id, task.name, project.git_conventions_enabled);
}

/** The form of a stored task with its save, archive and delete. */
export function TaskEditor(props: TaskEditorProps) {
  const { data, scope, context, onSaved, onGone } = props;
  const t = useTranslate();
  const { task } = data;
  const initial = () => formValuesOf(task, derivedBaseBranch(data, task.parent_task_id));
  const [values, setValues] = useState<TaskFormValues>(initial);
  const [errors, setErrors] = useState<TaskFormErrors>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const dirty = useRef(false);
  const branchLocked = Boolean(task.git_branch?.trim());

  // A newer copy of the task (saved here or elsewhere) replaces the form unless it holds unsaved edits.
  useEffect(() => {
    if (!dirty.current) setValues(initial());
  }, [task.id, task.updated_at]);

  // Stable, so that the start-branch picker offers its default once rather than on every drawing.
  const fillDefault = useCallback(
    (patch: Partial<TaskFormValues>) => setValues((current) => ({ ...current, ...patch })),
    [],
  );

  const change = (patch: Partial<TaskFormValues>) => {
    dirty.current = true;
    setValues((current) => {
      const next = { ...current, ...patch };
      // A new parent moves the starting point with it, unless the task's branch already exists.
      if ("parent_task_id" in patch && !branchLocked)
        next.git_base_branch = derivedBaseBranch(data, next.parent_task_id);
      return next;
    });
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const found = taskFormErrors(values);
    setErrors(found);
    setFailure(null);
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    try {
      const steps = taskEditorSteps({
        ...scope,
        task,
        project: data.project,
        projectTasks: data.projectTasks,
        submitApproval: async () => {
          try {
            await scope.submitApproval();
          } catch (failed) {
            props.onApprovalFailed?.();
            throw failed;
          }
        },
      });
      // An untouched form writes nothing back: it could only put back an
      // older copy over a change someone made meanwhile.
      if (!dirty.current) steps.saveFields = async () => undefined;
      const outcome = await saveEditedTask(task.status, values, steps);
      if (outcome === "saved") {
        dirty.current = false;
        toast.success(t("tasks.updated"));
        onSaved();
        props.host?.saved?.();
      }
    } catch (caught) {
      setFailure(failureText(caught));
    } finally {
      setBusy(false);
    }
  };

  const ref = { accountId: scope.accountId, projectId: data.project.id, taskId: task.id };
  const archive = async () => {
    try {
      await archiveTaskAtomic(ref);
      toast.success(t("tasks.archived"));
      onGone();
    } catch (caught) {
      setFailure(failureText(caught));
    }
  };
  const remove = async () => {
    if (!(await askConfirmation(t("tasks.deleteConfirm", { name: task.name })))) return;
    try {
      await deleteTaskAtomic(ref);
      onGone();
    } catch (caught) {
      setFailure(failureText(caught));
    }
  };

  return (
    <form className="flex flex-col gap-6" noValidate onSubmit={(event) => void submit(event)} aria-busy={busy}>
      <div className={props.fieldsHidden ? "hidden" : "contents"}>
        <TaskFormFields
          values={values}
          errors={errors}
          change={change}
          fillDefault={fillDefault}
          context={{
            ...context,
            taskId: task.id,
            projectTasks: data.projectTasks,
            agents: data.agents,
            startBranch: data.project.git_enabled
              ? {
                  projectId: data.project.id,
                  projectName: data.project.name,
                  folder: props.gitFolder,
                  preferred: derivedBaseBranch(data, values.parent_task_id),
                  ownBranch: ownBranchOf(data),
                  locked: branchLocked,
                  tasks: data.projectTasks,
                  gitUser: scope.gitUser,
                }
              : null,
            agentRunMs: Number(task.agent_run_ms ?? 0),
            disabled: context.disabled || busy,
          }}
        />
      </div>
      {failure ? (
        <p role="alert" className="text-sm text-destructive">
          {failure}
        </p>
      ) : null}
      <footer className="flex flex-wrap items-center gap-2 border-t pt-4">
        {props.footerNote ? <p className="text-sm text-muted-foreground">{props.footerNote}</p> : null}
        {context.disabled || props.footerNote ? null : (
          <>
            {props.onReset ? (
              <Button type="button" variant="outline" disabled={busy} onClick={props.onReset}>
                {t("workspace.resetContext")}
              </Button>
            ) : null}
            {props.onMoveToProject ? (
              <Button type="button" variant="outline" disabled={busy} onClick={props.onMoveToProject}>
                {t("tasks.moveTask")}
              </Button>
            ) : null}
            {props.host?.footer}
            <Button
              type="button"
              variant="outline"
              disabled={busy}
              onClick={() => (props.host?.archive ? props.host.archive() : void archive())}
            >
              {t("tasks.archive")}
            </Button>
            <Button
              type="button"
              variant="destructive"
              disabled={busy}
              onClick={() => (props.host?.remove ? props.host.remove() : void remove())}
            >
              {t("common.delete")}
            </Button>
          </>
        )}
        <span className="flex-1" />
        <Button
          type="button"
          variant="ghost"
          disabled={busy}
          onClick={() => {
            dirty.current = false;
            setErrors({});
            setFailure(null);
            setValues(initial());
          }}
        >
          {t("common.cancel")}
        </Button>
        <Button type="submit" disabled={busy || context.disabled} data-tobbin-guide="save-task">
          {busy ? t("tasks.savingDots") : (props.submitLabel ?? t("common.save"))}
        </Button>
      </footer>
    </form>
  );
}
