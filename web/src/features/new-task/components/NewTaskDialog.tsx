import { useEffect, useId, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { DictationButton } from "@/features/dictation";
import { useProjectMembers } from "@/features/project-members";
import { attachFile } from "@/features/task-attachments";
import {
  AssigneePicker,
  loadDetailProject,
  loadProjectTaskOptions,
  ReviewChecklistField,
  taskTreeOptions,
  type DetailProject,
  type ProjectTaskOption,
  type TaskCreateSeed,
} from "@/features/task-detail";
import { createTask, useAccountColumns, type SavedTask, type TaskAttachment } from "@/features/tasks";
import { toast } from "@/features/toasts";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Textarea,
} from "@/ui/kit";
import { draftGitFields, draftProblem, type TaskDraft } from "../model/draft";
import { FormMessages } from "./FormMessages";
import { PendingFiles, usePendingFiles } from "./PendingFiles";
import { useDraftGate } from "./useDraftGate";

const TITLE_LIMIT = 150;
const DESCRIPTION_LIMIT = 2000;

export interface NewTaskSeed {
  projectId?: string | null;
  /** The column the task is created in; the account's first one by default. */
  column?: string | null;
  parentTaskId?: string | null;
  name?: string;
}

/** A draft taken further in the full editor: nothing is created yet. */
export interface NewTaskHandover {
  projectId: string;
  column: string | null;
  seed: TaskCreateSeed;
}

export interface NewTaskDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  accountId: string;
  me: TaskAttachment["uploader"];
  /** The projects to choose among (the workspace board); absent on a project's own board. */
  projects?: ReadonlyArray<{ id: string; name: string }>;
  seed: NewTaskSeed;
  onCreated?(task: SavedTask): void;
  /**
   * Sends the created task into its column as the page does it (the column's
   * entry step), before its files are attached; answers the task as it then
   * stands. It tells its own failure and answers the task as created.
   */
  enterColumn?(task: SavedTask, column: string): Promise<SavedTask>;
  /** Offers "advanced": the dialog closes and hands its draft to the full editor, which creates the task. */
  onAdvanced?(handover: NewTaskHandover): void;
  /** The text of a failed creation that brings no message of its own. */
  failureKey?: string;
}

function emptyDraft(seed: NewTaskSeed, userId: string): TaskDraft {
  return {
    name: seed.name ?? "",
    description: "",
    review_checklist: [],
    projectId: seed.projectId ?? null,
    parentTaskId: seed.parentTaskId ?? null,
    personIds: [userId],
    agentIds: [],
  };
}

function failureText(failure: unknown, fallbackKey: string): string {
  return (failure instanceof Error && failure.message.trim()) || translate(fallbackKey);
}

/** The project-bound reads the dialog offers: the project and its tasks. */
function useDraftProject(projectId: string | null) {
  const [project, setProject] = useState<DetailProject | null>(null);
  const [tasks, setTasks] = useState<ProjectTaskOption[]>([]);
  useEffect(() => {
    setProject(null);
    setTasks([]);
    if (!projectId) return;
    let live = true;
    loadDetailProject(projectId).then(
      (found) => live && setProject(found),
      () => undefined,
    );
    loadProjectTaskOptions(projectId).then(
      (found) => live && setTasks(found),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  return { project, tasks };
}

/** The account's agents, null while they load (none when the read fails). */
export function useAccountAgentList(accountId: string) {
  const [agents, setAgents] = useState<AccountAgent[] | null>(null);
  useEffect(() => {
    let live = true;
    loadAccountAgents(accountId).then(
      (found) => live && setAgents(found),
      () => live && setAgents([]),
    );
    return () => {
      live = false;
    };
  }, [accountId]);
  return agents;
}

/** The quick form of a new task, with its files and the review its project's rules ask for. */
export function NewTaskDialog(props: NewTaskDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {props.open ? <NewTaskForm {...props} /> : null}
    </Dialog>
  );
}

function NewTaskForm({
  onOpenChange,
  accountId,
  me,
  projects,
  seed,
  onCreated,
  enterColumn,
  onAdvanced,
  failureKey = "taskApproval.failed",
}: NewTaskDialogProps) {
  const t = useTranslate();
  const ids = { title: useId(), description: useId(), project: useId(), parent: useId() };
  const columns = useAccountColumns();
  const [draft, setDraft] = useState<TaskDraft>(() => emptyDraft(seed, me.id));
  const [messages, setMessages] = useState<string[]>([]);
  const files = usePendingFiles([], setMessages);
  const [submitting, setSubmitting] = useState(false);
  const { project, tasks } = useDraftProject(draft.projectId);
  const members = useProjectMembers(draft.projectId, me.id);
  const agents = useAccountAgentList(accountId);
  const gate = useDraftGate({ draft, accountId, userId: me.id, agents, onMessages: setMessages });
  const projectsOffered = projects !== undefined;

  const change = (patch: Partial<TaskDraft>) => setDraft((current) => ({ ...current, ...patch }));

  const create = async () => {
    const projectId = draft.projectId;
    if (!projectId) return;
    const column = seed.column ?? columns.columnIds[0];
    const saved = await createTask({
      accountId,
      projectId,
      column,
      config: columns.agentMap,
      task: {
        name: draft.name.trim(),
        description: draft.description.trim() || null,
        review_checklist: draft.review_checklist.map((item) => ({ ...item, text: item.text.trim() })),
        parent_task_id: draft.parentTaskId,
        ...draftGitFields(project, tasks, draft.parentTaskId),
      },
      assigneeIds: draft.personIds,
      agentIds: draft.agentIds,
      queueColumnAgent: async () => undefined,
    });
    const created = enterColumn ? await enterColumn(saved, column) : saved;
    const scope = { accountId, projectId, taskId: created.id };
    const uploads = await Promise.allSettled(files.files.map((file) => attachFile(scope, file, me)));
    const failedUpload = uploads.find((outcome) => outcome.status === "rejected");
    if (failedUpload) toast.error(failureText(failedUpload.reason, "tasks.loadImagesFailed"));
    // The saved row holds no assignees: a page that shows the task, or creates it again on redo, needs them.
    onCreated?.({ ...created, assignee_ids: [...draft.personIds] });
    onOpenChange(false);
  };

  /** The draft as it stands, to the full editor: it creates the task when it is submitted there. */
  const advance = () => {
    if (submitting || gate.reviewing || !draft.projectId) return;
    onOpenChange(false);
    onAdvanced?.({
      projectId: draft.projectId,
      column: seed.column ?? null,
      seed: {
        name: draft.name,
        description: draft.description,
        review_checklist: draft.review_checklist,
        parentTaskId: draft.parentTaskId,
        assigneeIds: draft.personIds,
        agentIds: draft.agentIds,
        images: files.files,
      },
    });
  };

  const submit = async () => {
    if (submitting || gate.reviewing) return;
    const problem = draftProblem(draft, projectsOffered);
    if (problem) {
      setMessages([translate(problem)]);
      return;
    }
    const decision = gate.decide();
    setMessages(decision.kind === "stop" ? decision.messages : []);
    if (decision.kind === "stop") return;
    setSubmitting(true);
    try {
      await create();
    } catch (failure) {
      decision.unregister();
      setMessages([failureText(failure, failureKey)]);
    } finally {
      setSubmitting(false);
    }
  };

  const parentOptions = draft.projectId ? taskTreeOptions(tasks) : [];
  const people = members.members.map((member) => ({
    user_id: member.user_id,
    full_name: member.profile.full_name,
    email: member.profile.email,
  }));

  return (
    <DialogContent
      className="max-w-2xl"
      busy={submitting}
      onEscapeKeyDown={(event) => event.preventDefault()}
      onInteractOutside={(event) => event.preventDefault()}
    >
      <form
        className="flex min-h-0 flex-col"
        data-tobbin-guide="task-form"
        noValidate
        {...files.formHandlers}
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <DialogHeader>
          <DialogTitle>{t("tasks.newActivity")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-4">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={ids.title}>{t("tasks.taskTitle")}</Label>
            <Input
              id={ids.title}
              autoFocus
              maxLength={TITLE_LIMIT}
              placeholder={t("tasks.namePlaceholder")}
              value={draft.name}
              onChange={(event) => change({ name: event.target.value })}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={ids.description}>{t("common.description")}</Label>
            <Textarea
              id={ids.description}
              rows={4}
              maxLength={DESCRIPTION_LIMIT}
              value={draft.description}
              onChange={(event) => change({ description: event.target.value })}
            />
            <span className="flex items-center justify-between text-xs text-muted-foreground">
              <DictationButton
                value={draft.description}
                onChange={(description) => change({ description: description.slice(0, DESCRIPTION_LIMIT) })}
              />
              <span className="ml-auto">
                {draft.description.length}/{DESCRIPTION_LIMIT}
              </span>
            </span>
          </div>
          <ReviewChecklistField
            items={draft.review_checklist}
            suggestFor={{ name: draft.name, description: draft.description }}
            onChange={(review_checklist) => change({ review_checklist })}
          />
          {projects ? (
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={ids.project}>{t("common.project")}</Label>
              <select
                id={ids.project}
                className="h-9 rounded-md border bg-card px-2 text-sm"
                value={draft.projectId ?? ""}
                onChange={(event) => change({ projectId: event.target.value || null, parentTaskId: null })}
              >
                <option value="">{t("tasks.chooseProject")}</option>
                {projects.map((entry) => (
                  <option key={entry.id} value={entry.id}>
                    {entry.name}
                  </option>
                ))}
              </select>
            </div>
          ) : null}
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={ids.parent}>{t("tasks.parentTaskShort")}</Label>
            <select
              id={ids.parent}
              className="h-9 rounded-md border bg-card px-2 text-sm"
              value={draft.parentTaskId ?? ""}
              onChange={(event) => change({ parentTaskId: event.target.value || null })}
            >
              <option value="">{t("tasks.noParent")}</option>
              {parentOptions.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          </div>
          <PendingFiles pending={files.pending} onAdd={files.add} onRemove={files.remove} />
          {people.length > 0 || (agents?.length ?? 0) > 0 ? (
            <div className="flex flex-col gap-1.5">
              <span className="text-sm font-medium">{t("tasks.assignees")}</span>
              <AssigneePicker
                people={people}
                agents={agents ?? []}
                personIds={draft.personIds}
                agentIds={draft.agentIds}
                onChange={(personIds, agentIds) => change({ personIds, agentIds })}
              />
            </div>
          ) : null}
          {gate.block}
          <FormMessages messages={messages} />
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          {onAdvanced ? (
            <Button
              type="button"
              variant="outline"
              disabled={submitting || gate.reviewing || !draft.projectId}
              onClick={advance}
            >
              {t("tasks.advanced")}
            </Button>
          ) : null}
          <Button type="submit" disabled={submitting || gate.reviewing} data-tobbin-guide="save-task">
            {gate.reviewing ? t("taskApproval.reviewing") : gate.ready ? t("common.create") : t("taskApproval.review")}
          </Button>
        </DialogFooter>
      </form>
    </DialogContent>
  );
}
