import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { useProjectLocalPath } from "@/features/projects-store";
import { attachFile } from "@/features/task-attachments";
import { replaceTaskTags, type SavedTask } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { Button } from "@/ui/kit";
import {
  createModeValues,
  inheritedStartBranch,
  loadDetailProject,
  loadProjectTaskOptions,
  newTaskRequestOf,
  taskFormErrors,
  TaskFormFields,
  useEditorOffers,
  type DetailProject,
  type ProjectTaskOption,
  type TaskCreateEditorProps,
  type TaskCreateSetup,
  type TaskFormErrors,
  type TaskFormValues,
} from "@/features/task-detail";
import type { TaskDraft } from "../model/draft";
import { FormMessages } from "./FormMessages";
import { useNewTaskAuthor } from "./NewTaskButton";
import { useAccountAgentList } from "./NewTaskDialog";
import { PendingFiles, usePendingFiles } from "./PendingFiles";
import { useDraftGate } from "./useDraftGate";

type Loaded =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; project: DetailProject; projectTasks: ProjectTaskOption[] };

function useCreateData(projectId: string): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  useEffect(() => {
    let live = true;
    Promise.all([loadDetailProject(projectId), loadProjectTaskOptions(projectId)]).then(
      ([project, projectTasks]) => live && setLoaded({ state: "ready", project, projectTasks }),
      (failure: unknown) => live && setLoaded({ state: "failed", message: failureText(failure) }),
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  return loaded;
}

function failureText(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("tasks.saveError");
}

/** The form as the project's review rules read it. */
function draftOf(projectId: string, values: TaskFormValues): TaskDraft {
  return {
    name: values.name,
    description: values.description,
    review_checklist: values.review_checklist,
    projectId,
    parentTaskId: values.parent_task_id,
    personIds: values.assignee_ids,
    agentIds: values.agent_ids,
  };
}

/** The full form of a task that does not exist yet; nothing is written until it is submitted. */
export function TaskCreateEditor({ projectId, setup, onDone }: TaskCreateEditorProps) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const me = useNewTaskAuthor();
  const loaded = useCreateData(projectId);
  const offers = useEditorOffers(currentAccount?.id ?? null, projectId, me?.id ?? null);
  if (!currentAccount || !me) return null;
  if (loaded.state === "failed")
    return (
      <p role="alert" className="p-4 text-sm text-destructive">
        {loaded.message}
      </p>
    );
  if (loaded.state === "loading" || offers.columns.loading)
    return <p className="p-4 text-sm text-muted-foreground">{t("common.loading")}</p>;
  return (
    <CreateForm
      accountId={currentAccount.id}
      me={me}
      projectId={projectId}
      project={loaded.project}
      projectTasks={loaded.projectTasks}
      offers={offers}
      setup={setup}
      onDone={onDone}
    />
  );
}

function CreateForm(props: {
  accountId: string;
  /** The new task's default assignee and its files' uploader. */
  me: NonNullable<ReturnType<typeof useNewTaskAuthor>>;
  projectId: string;
  project: DetailProject;
  projectTasks: ProjectTaskOption[];
  offers: ReturnType<typeof useEditorOffers>;
  setup: TaskCreateSetup;
  onDone(): void;
}) {
  const { accountId, me, projectId, project, projectTasks, offers, setup } = props;
  const userId = me.id;
  const t = useTranslate();
  const { profile, user } = useAuth();
  const seed = setup.seed ?? {};
  const [values, setValues] = useState<TaskFormValues>(() =>
    createModeValues({
      project,
      projectTasks,
      column: setup.column ?? null,
      columnIds: offers.columns.columnIds,
      userId,
      defaultParentId: setup.defaultParentId ?? null,
      seed,
    }),
  );
  const [errors, setErrors] = useState<TaskFormErrors>({});
  const [messages, setMessages] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const files = usePendingFiles(seed.images ?? [], setMessages);
  const agents = useAccountAgentList(accountId);
  const draft = useMemo(() => draftOf(projectId, values), [projectId, values]);
  const gate = useDraftGate({ draft, accountId, userId, agents, onMessages: setMessages });
  const { localPath } = useProjectLocalPath(projectId);

  const derivedBase = (parentId: string | null) => inheritedStartBranch(project, projectTasks, parentId);
  const fillDefault = (patch: Partial<TaskFormValues>) => setValues((current) => ({ ...current, ...patch }));
  const change = (patch: Partial<TaskFormValues>) =>
    setValues((current) => {
      const next = { ...current, ...patch };
      // A new task has no branch yet: its starting point follows the parent.
      if ("parent_task_id" in patch) next.git_base_branch = derivedBase(next.parent_task_id);
      return next;
    });

  /** After the create: the tags, then the files; each failure is told and the task stays. */
  const finish = async (saved: SavedTask) => {
    if (values.tag_ids.length > 0) {
      try {
        await replaceTaskTags(accountId, saved.id, values.tag_ids);
      } catch {
        toast.error(t("tasks.saveTagsFailed"));
      }
    }
    const scope = { accountId, projectId, taskId: saved.id };
    const uploads = await Promise.allSettled(files.files.map((file) => attachFile(scope, file, me)));
    if (uploads.some((outcome) => outcome.status === "rejected")) toast.error(t("tasks.loadImagesFailed"));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || gate.reviewing) return;
    const found = taskFormErrors(values);
    setErrors(found);
    setMessages([]);
    if (Object.keys(found).length > 0) return;
    const decision = gate.decide();
    if (decision.kind === "stop") {
      setMessages(decision.messages);
      return;
    }
    setBusy(true);
    let saved: SavedTask;
    try {
      saved = await setup.onCreate(newTaskRequestOf(projectId, values));
    } catch (caught) {
      decision.unregister();
      setMessages([failureText(caught)]);
      setBusy(false);
      return;
    }
    await finish(saved);
    setBusy(false);
    props.onDone();
  };

  return (
    <form
      className="flex flex-col gap-6"
      noValidate
      onSubmit={(event) => void submit(event)}
      aria-busy={busy}
      {...files.formHandlers}
    >
      <TaskFormFields
        values={values}
        errors={errors}
        change={change}
        fillDefault={fillDefault}
        pendingAttachments={<PendingFiles pending={files.pending} onAdd={files.add} onRemove={files.remove} />}
        context={{
          taskId: null,
          projectTasks,
          columns: offers.columns.defs,
          columnTitle: offers.titleOf,
          people: offers.people,
          agents: agents ?? [],
          tags: offers.tags.tags,
          createTag: offers.tags.addTag,
          startBranch: project.git_enabled
            ? {
                projectId,
                projectName: project.name,
                folder: localPath,
                preferred: derivedBase(values.parent_task_id),
                ownBranch: null,
                locked: false,
                tasks: projectTasks,
                gitUser: resolveProjectGitIdentity(projectId, profile, user),
              }
            : null,
          statusLocked: false,
          agentRunMs: 0,
          disabled: busy,
        }}
      />
      {gate.block}
      <FormMessages messages={messages} />
      <footer className="flex flex-wrap items-center gap-2 border-t pt-4">
        <span className="flex-1" />
        <Button type="button" variant="ghost" disabled={busy} onClick={props.onDone}>
          {t("common.cancel")}
        </Button>
        <Button type="submit" disabled={busy || gate.reviewing}>
          {gate.reviewing
            ? t("taskApproval.reviewing")
            : busy
              ? t("tasks.savingDots")
              : t(gate.ready ? "common.create" : "taskApproval.review")}
        </Button>
      </footer>
    </form>
  );
}
