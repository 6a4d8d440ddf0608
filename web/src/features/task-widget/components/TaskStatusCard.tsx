import { useEffect, useState, type FormEvent } from "react";
import { ArrowLeft, FlaskConical, GitCompare, Play, Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import type { AccountAgent } from "@/features/agents";
import { TaskAiChat } from "@/features/ai-chats";
import { TaskCollaborationPanel } from "@/features/task-comments";
import { columnTitle, loadProjectAiChats, type ColumnDefinition } from "@/features/tasks";
import { Button, Input, Label, TabStrip, Textarea } from "@/ui/kit";
import {
  COMPACT_DESCRIPTION_MAX,
  compactFormErrors,
  compactFormOf,
  parentChoices,
  type CompactForm,
} from "../model/compactSave";
import type { TaskAction, WidgetTask } from "../hooks/useCompactTaskWidget";
import { relaysToMainWindow } from "../api/taskRelay";
import { openingTabOf, type CardTab } from "../model/cardTab";

const TABS: readonly CardTab[] = ["agent", "comments", "details"];
const TAB_LABELS: Record<CardTab, string> = {
  agent: "workspace.agentAi",
  comments: "tasks.comments",
  details: "widget.tabDetails",
};
const SELECT_CLASS = "h-9 w-full rounded-md border bg-card px-2 text-sm disabled:opacity-60";

export interface TaskStatusCardProps {
  task: WidgetTask;
  projectName: string;
  projectTasks: readonly WidgetTask[];
  columnDefs: readonly ColumnDefinition[];
  agents: readonly AccountAgent[];
  running: boolean;
  /** The task's branch is the one on trial in the project's folder. */
  inTrial: boolean;
  me: { id: string; email: string | null; full_name: string | null; avatar: string | null };
  accountId: string;
  /** The run, changes and trial actions, where this surface offers them. */
  showLocalActions: boolean;
  onSave(form: CompactForm): Promise<void>;
  onArchive(): Promise<void>;
  onAction(action: TaskAction): void;
  /** A message for the task's agent, sent where the agents run. */
  onAgentMessage(message: string): void;
  onClose(): void;
}

/**
 * The details until the task's chat is known to hold messages; a chat
 * that cannot be read leaves the card on its details.
 */
function useOpeningTab(projectId: string, taskId: string): CardTab {
  const [tab, setTab] = useState<CardTab>("details");
  useEffect(() => {
    let live = true;
    loadProjectAiChats(projectId).then(
      (chats) => live && setTab(openingTabOf(chats, taskId)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [projectId, taskId]);
  return tab;
}

/** One task's compact editor: its agent chat, its comments and a small form of its main fields. */
export function TaskStatusCard(props: TaskStatusCardProps) {
  const t = useTranslate();
  const { task } = props;
  const openingTab = useOpeningTab(task.project_id, task.id);
  const [chosenTab, setTab] = useState<CardTab | null>(null);
  const tab = chosenTab ?? openingTab;
  const [form, setForm] = useState<CompactForm>(() => compactFormOf(task));
  const [busy, setBusy] = useState(false);
  const errors = compactFormErrors(form);
  const branch = typeof task.git_branch === "string" && task.git_branch ? task.git_branch : null;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") props.onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.onClose]);

  const change = (patch: Partial<CompactForm>) => setForm((current) => ({ ...current, ...patch }));
  const busyWhile = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || Object.keys(errors).length > 0) return;
    void busyWhile(() => props.onSave(form));
  };
  const titleOf = (status: string) => {
    const found = columnTitle(status, props.columnDefs);
    return "title" in found ? found.title : t(found.titleKey);
  };

  return (
    <section className="flex min-h-0 flex-col" aria-label={t("widget.editTitle")} data-testid="task-status-card">
      <header className="flex items-center gap-2 border-b px-3 py-2">
        <Button size="icon" variant="ghost" aria-label={t("widget.back")} onClick={props.onClose}>
          <ArrowLeft className="size-4" />
        </Button>
        <div className="min-w-0 flex-1">
          <h2 className="text-sm font-semibold">{t("widget.editTitle")}</h2>
          <p className="truncate text-xs text-muted-foreground">
            {task.task_number ? `#${task.task_number} · ` : ""}
            {task.name}
          </p>
        </div>
        {props.showLocalActions ? (
          <div className="flex gap-1">
            {props.running ? (
              <Button size="icon" variant="ghost" title={t("widget.stopTask")} onClick={() => props.onAction("stop")}>
                <Square className="size-4" />
              </Button>
            ) : null}
            <Button size="icon" variant="ghost" title={t("widget.runBranch")} onClick={() => props.onAction("run")}>
              <Play className="size-4" />
            </Button>
            <Button
              size="icon"
              variant="ghost"
              title={t("workspace.seeChanges")}
              onClick={() => props.onAction("changes")}
            >
              <GitCompare className="size-4" />
            </Button>
            <Button
              size="icon"
              variant="ghost"
              title={t(props.inTrial ? "workspace.inTrial" : "widget.tryHere")}
              aria-pressed={props.inTrial}
              disabled={!branch}
              onClick={() => props.onAction("preview")}
            >
              <FlaskConical className="size-4" />
            </Button>
          </div>
        ) : null}
      </header>
      <div className="px-3 pt-2">
        <TabStrip tabs={TABS} active={tab} label={(name) => t(TAB_LABELS[name])} onChange={setTab} />
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        {tab === "agent" ? (
          <TaskAiChat
            projectId={task.project_id}
            projectName={props.projectName}
            task={task}
            creator={null}
            readOnly={relaysToMainWindow()}
          />
        ) : null}
        {tab === "agent" && relaysToMainWindow() ? <RelayedComposer onSend={props.onAgentMessage} /> : null}
        {tab === "comments" ? (
          <TaskCollaborationPanel
            scope={{ accountId: props.accountId, projectId: task.project_id, taskId: task.id }}
            taskName={task.name}
            me={props.me}
            tabs={["comments"]}
          />
        ) : null}
        {tab === "details" ? (
          <DetailsForm
            form={form}
            errors={errors}
            change={change}
            busy={busy}
            running={props.running}
            task={task}
            projectTasks={props.projectTasks}
            columnDefs={props.columnDefs}
            agents={props.agents}
            titleOf={titleOf}
            onSubmit={submit}
            onArchive={() => void busyWhile(props.onArchive)}
            onCancel={props.onClose}
          />
        ) : null}
      </div>
    </section>
  );
}

function DetailsForm(props: {
  form: CompactForm;
  errors: ReturnType<typeof compactFormErrors>;
  change(patch: Partial<CompactForm>): void;
  busy: boolean;
  running: boolean;
  task: WidgetTask;
  projectTasks: readonly WidgetTask[];
  columnDefs: readonly ColumnDefinition[];
  agents: readonly AccountAgent[];
  titleOf(status: string): string;
  onSubmit(event: FormEvent): void;
  onArchive(): void;
  onCancel(): void;
}) {
  const t = useTranslate();
  const { form, errors, change } = props;
  const parents = parentChoices(props.projectTasks, props.task);
  return (
    <form className="flex flex-col gap-3 text-sm" noValidate onSubmit={props.onSubmit} aria-busy={props.busy}>
      <div className="flex flex-col gap-1">
        <Label htmlFor="widget-name">{t("widget.name")}</Label>
        <Input
          id="widget-name"
          value={form.name}
          aria-invalid={Boolean(errors.name)}
          onChange={(event) => change({ name: event.target.value })}
        />
        {errors.name ? <p className="text-xs text-destructive">{t(errors.name)}</p> : null}
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="widget-description">{t("widget.description")}</Label>
        <Textarea
          id="widget-description"
          rows={3}
          maxLength={COMPACT_DESCRIPTION_MAX}
          value={form.description}
          onChange={(event) => change({ description: event.target.value })}
        />
        {errors.description ? <p className="text-xs text-destructive">{t(errors.description)}</p> : null}
      </div>
      <PickField
        id="widget-status"
        label={t("widget.status")}
        value={form.status}
        options={props.columnDefs.map((column) => ({ value: column.id, label: props.titleOf(column.id) }))}
        onChange={(status) => change({ status })}
        hint={props.running ? t("widget.statusRunningHint") : undefined}
      />
      <PickField
        id="widget-agent"
        label={t("widget.agent")}
        value={form.agentId}
        options={[
          { value: "", label: t("widget.noAgent") },
          ...props.agents.map((agent) => ({ value: agent.id, label: `${agent.avatar} ${agent.name}` })),
        ]}
        onChange={(agentId) => change({ agentId })}
      />
      <PickField
        id="widget-parent"
        label={t("widget.parent")}
        value={form.parentId}
        options={[
          { value: "", label: t("widget.noParent") },
          ...parents.map((task) => ({
            value: task.id,
            label: task.task_number ? `#${task.task_number} ${task.name}` : task.name,
          })),
        ]}
        onChange={(parentId) => change({ parentId })}
      />
      <div className="grid grid-cols-2 gap-2">
        <DateField
          id="widget-start"
          label={t("widget.startDate")}
          value={form.startDate}
          onChange={(startDate) => change({ startDate })}
        />
        <DateField
          id="widget-end"
          label={t("widget.endDate")}
          value={form.endDate}
          onChange={(endDate) => change({ endDate })}
        />
      </div>
      <footer className="flex flex-wrap gap-2 pt-2">
        <Button type="submit" disabled={props.busy || Object.keys(errors).length > 0}>
          {t("common.save")}
        </Button>
        <Button type="button" variant="outline" disabled={props.busy} onClick={props.onArchive}>
          {t("tasks.archive")}
        </Button>
        <Button type="button" variant="ghost" disabled={props.busy} onClick={props.onCancel}>
          {t("common.cancel")}
        </Button>
      </footer>
    </form>
  );
}

function PickField(props: {
  id: string;
  label: string;
  value: string;
  options: ReadonlyArray<{ value: string; label: string }>;
  onChange(value: string): void;
  hint?: string;
}) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={props.id}>{props.label}</Label>
      <select
        id={props.id}
        className={SELECT_CLASS}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      >
        {props.options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      {props.hint ? <p className="text-xs text-muted-foreground">{props.hint}</p> : null}
    </div>
  );
}

function DateField(props: { id: string; label: string; value: string; onChange(value: string): void }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={props.id}>{props.label}</Label>
      <Input id={props.id} type="date" value={props.value} onChange={(event) => props.onChange(event.target.value)} />
    </div>
  );
}

/** Where the chat shows messages only, this sends a new one to the main window's agents. */
function RelayedComposer({ onSend }: { onSend(message: string): void }) {
  const t = useTranslate();
  const [message, setMessage] = useState("");
  const send = () => {
    const text = message.trim();
    if (!text) return;
    onSend(text);
    setMessage("");
  };
  return (
    <div className="mt-2 flex items-end gap-2">
      <Textarea
        aria-label={t("workspace.agentMessage")}
        rows={2}
        value={message}
        onChange={(event) => setMessage(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) send();
        }}
      />
      <Button type="button" disabled={!message.trim()} onClick={send}>
        {t("workspace.sendToAgent")}
      </Button>
    </div>
  );
}
