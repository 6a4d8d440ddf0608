import { useEffect, useId, useRef, useState, type ClipboardEvent, type DragEvent } from "react";
import { X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { DictationButton } from "@/features/dictation";
import { useProjectMembers } from "@/features/project-members";
import { projectFolderOf } from "@/features/projects";
import { attachFile } from "@/features/task-attachments";
import {
  AssigneePicker,
  loadDetailProject,
  loadProjectTaskOptions,
  ReviewChecklistField,
  taskTreeOptions,
  type DetailProject,
  type ProjectTaskOption,
} from "@/features/task-detail";
import {
  ATTACHMENT_PICKER_ACCEPT,
  ATTACHMENTS_PER_TASK,
  createTask,
  registerDraftReview,
  useAccountColumns,
  type SavedTask,
  type TaskAttachment,
} from "@/features/tasks";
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
import { readDraftReviewContext } from "../api/draftContext";
import {
  acceptPendingFiles,
  draftApprovalIssues,
  draftGate,
  draftGitFields,
  draftProblem,
  type DraftReviewContext,
  type TaskDraft,
} from "../model/draft";
import { useDraftReview } from "../model/useDraftReview";
import { DraftReviewBlock } from "./DraftReviewBlock";

const TITLE_LIMIT = 150;
const DESCRIPTION_LIMIT = 2000;

export interface NewTaskSeed {
  projectId?: string | null;
  /** The column the task is created in; the account's first one by default. */
  column?: string | null;
  parentTaskId?: string | null;
  name?: string;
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
  /** Offers "advanced": the task is created from the draft, then handed to the full editor. */
  onAdvanced?(task: SavedTask): void;
  /** The text of a failed creation that brings no message of its own. */
  failureKey?: string;
}

type Pending = { file: File; url: string };
type ContextState = "loading" | "failed" | DraftReviewContext;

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

/** The project-bound reads the dialog offers: the project, its tasks, and what its rules ask of a draft. */
function useDraftProject(projectId: string | null) {
  const [project, setProject] = useState<DetailProject | null>(null);
  const [tasks, setTasks] = useState<ProjectTaskOption[]>([]);
  const [context, setContext] = useState<ContextState>("loading");
  useEffect(() => {
    setProject(null);
    setTasks([]);
    setContext("loading");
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
    readDraftReviewContext(projectId).then(
      (found) => live && setContext(found),
      () => live && setContext("failed"),
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  return { project, tasks, context };
}

function useAccountAgentList(accountId: string) {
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
  onAdvanced,
  failureKey = "taskApproval.failed",
}: NewTaskDialogProps) {
  const t = useTranslate();
  const ids = { title: useId(), description: useId(), project: useId(), parent: useId() };
  const columns = useAccountColumns();
  const [draft, setDraft] = useState<TaskDraft>(() => emptyDraft(seed, me.id));
  const [pending, setPending] = useState<Pending[]>([]);
  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  const [messages, setMessages] = useState<string[]>([]);
  const [submitting, setSubmitting] = useState(false);
  const messageRef = useRef<HTMLDivElement>(null);
  const { project, tasks, context } = useDraftProject(draft.projectId);
  const members = useProjectMembers(draft.projectId, me.id);
  const agents = useAccountAgentList(accountId);
  const [reviewerId, setReviewerId] = useState<string | null>(null);
  const projectsOffered = projects !== undefined;
  const localPath = draft.projectId ? projectFolderOf(me.id, draft.projectId) : null;
  const reviewAvailable = isDesktopApp() && Boolean(localPath);
  const defaultReviewer =
    (typeof context === "object" && context.aiReviewerId) || (agents && agents.length > 0 ? agents[0].id : null);
  const reviewer = reviewerId ?? defaultReviewer;
  const reviewerKnown = Boolean(reviewer && agents?.some((agent) => agent.id === reviewer));
  const review = useDraftReview({ draft, userId: me.id, accountId, reviewerId: reviewer, localPath });

  // The previews live as long as the dialog.
  useEffect(() => () => pendingRef.current.forEach((entry) => URL.revokeObjectURL(entry.url)), []);
  useEffect(() => {
    if (messages.length > 0) messageRef.current?.focus();
  }, [messages]);

  const change = (patch: Partial<TaskDraft>) => setDraft((current) => ({ ...current, ...patch }));
  const addFiles = (files: readonly File[]) => {
    if (files.length === 0) return;
    const result = acceptPendingFiles(pendingRef.current.length, files);
    setPending((current) => [...current, ...result.accepted.map((file) => ({ file, url: URL.createObjectURL(file) }))]);
    setMessages(result.refusals.map((refusal) => translate(refusal.key, refusal.params)));
  };
  const removeFile = (entry: Pending) => {
    URL.revokeObjectURL(entry.url);
    setPending((current) => current.filter((item) => item !== entry));
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    addFiles([...event.dataTransfer.files]);
  };
  const onPaste = (event: ClipboardEvent) => {
    const files = [...event.clipboardData.files];
    if (files.length === 0) return;
    event.preventDefault();
    addFiles(files);
  };

  const create = async (advanced: boolean) => {
    const projectId = draft.projectId;
    if (!projectId) return;
    const column = seed.column ?? columns.columnIds[0];
    const created = await createTask({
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
    const scope = { accountId, projectId, taskId: created.id };
    const uploads = await Promise.allSettled(pending.map((entry) => attachFile(scope, entry.file, me)));
    if (uploads.some((outcome) => outcome.status === "rejected")) toast.error(t("tasks.loadImagesFailed"));
    // The saved row holds no assignees: a page that shows the task, or creates it again on redo, needs them.
    const made: SavedTask = { ...created, assignee_ids: [...draft.personIds] };
    onCreated?.(made);
    onOpenChange(false);
    if (advanced) onAdvanced?.(made);
  };

  /** The review asked for by its button: each missing piece says what it lacks. */
  const runReview = () => {
    const missing =
      typeof context !== "object"
        ? "taskApproval.contextUnavailable"
        : !draft.name.trim()
          ? "taskApproval.needTitle"
          : agents === null
            ? "taskApproval.aiLoadingAgents"
            : !reviewAvailable
              ? "taskApproval.aiLocalOnly"
              : !reviewerKnown
                ? "taskApproval.chooseReviewer"
                : null;
    if (missing) {
      setMessages([translate(missing)]);
      return;
    }
    setMessages([]);
    void review.run();
  };

  const submit = async (advanced = false) => {
    if (submitting || review.reviewing) return;
    const problem = draftProblem(draft, projectsOffered);
    if (problem) {
      setMessages([translate(problem)]);
      return;
    }
    const gate = draftGate({
      context,
      issues: draftApprovalIssues(draft),
      reviewing: review.reviewing,
      currentReview: review.current,
      agentsLoaded: agents !== null,
      reviewAvailable,
      reviewerKnown,
    });
    if (gate.kind === "wait") {
      setMessages(gate.messages.map((key) => translate(key)));
      return;
    }
    if (gate.kind === "review") {
      setMessages([]);
      void review.run();
      return;
    }
    setSubmitting(true);
    setMessages([]);
    const unregister = gate.register
      ? registerDraftReview(
          {
            projectId: draft.projectId ?? "",
            name: draft.name.trim(),
            description: draft.description.trim(),
            checklistTexts: draft.review_checklist.map((item) => item.text.trim()),
          },
          review.registration(),
        )
      : null;
    try {
      await create(advanced);
    } catch (failure) {
      unregister?.();
      setMessages([failureText(failure, failureKey)]);
    } finally {
      setSubmitting(false);
    }
  };

  const parentOptions = draft.projectId ? taskTreeOptions(tasks) : [];
  // Ready to create once the rules ask for no review, or the review kept is the current draft's.
  const ready =
    typeof context === "object" && (!context.reviewRequired || (agents !== null && reviewerKnown && review.current));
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
        noValidate
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
        onPaste={onPaste}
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
          <PendingFiles pending={pending} onAdd={addFiles} onRemove={removeFile} />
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
          <DraftReviewBlock
            projectChosen={draft.projectId !== null}
            context={context}
            issues={draftApprovalIssues(draft)}
            agents={agents}
            reviewerId={reviewer}
            onReviewerChange={setReviewerId}
            reviewAvailable={reviewAvailable}
            review={review}
            onRunReview={runReview}
          />
          {messages.length > 0 ? (
            <div ref={messageRef} tabIndex={-1} role="alert" className="text-sm text-destructive">
              {messages.map((message) => (
                <p key={message}>{message}</p>
              ))}
            </div>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          {onAdvanced ? (
            <Button
              type="button"
              variant="outline"
              disabled={submitting || review.reviewing || (projectsOffered && !draft.projectId)}
              onClick={() => void submit(true)}
            >
              {t("tasks.advanced")}
            </Button>
          ) : null}
          <Button type="submit" disabled={submitting || review.reviewing}>
            {review.reviewing ? t("taskApproval.reviewing") : ready ? t("common.create") : t("taskApproval.review")}
          </Button>
        </DialogFooter>
      </form>
    </DialogContent>
  );
}

function PendingFiles({
  pending,
  onAdd,
  onRemove,
}: {
  pending: readonly Pending[];
  onAdd(files: File[]): void;
  onRemove(entry: Pending): void;
}) {
  const t = useTranslate();
  const picker = useRef<HTMLInputElement>(null);
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium">{t("tasks.attachments")}</span>
      {pending.length > 0 ? (
        <ul className="flex flex-wrap gap-2" data-testid="pending-attachments">
          {pending.map((entry) => (
            <li key={entry.url} className="relative flex items-center gap-1 rounded-md border p-1 text-xs">
              {entry.file.type.startsWith("image/") ? (
                <img src={entry.url} alt={entry.file.name} className="size-14 rounded object-cover" />
              ) : (
                <span className="max-w-40 truncate">{entry.file.name}</span>
              )}
              <button
                type="button"
                aria-label={t("taskDetail.removeChoice", { name: entry.file.name })}
                onClick={() => onRemove(entry)}
              >
                <X className="size-3" aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        data-testid="new-task-attachment-picker"
        accept={ATTACHMENT_PICKER_ACCEPT}
        onChange={(event) => {
          onAdd([...(event.target.files ?? [])]);
          event.target.value = "";
        }}
      />
      <Button
        type="button"
        size="sm"
        variant="outline"
        className="self-start"
        disabled={pending.length >= ATTACHMENTS_PER_TASK}
        onClick={() => picker.current?.click()}
      >
        {t("tasks.uploadAttachment")}
      </Button>
      <p className="text-xs text-muted-foreground">{t("tasks.attachmentsHint")}</p>
    </div>
  );
}
