import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { useProjectMembers } from "@/features/project-members";
import { TaskCollaborationPanel } from "@/features/task-comments";
import { columnTitle, useAccountColumns } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle, TabStrip } from "@/ui/kit";
import { useChatMessages, useReadOnlyTask } from "../model/useReadOnlyTask";

interface TaskReadOnlyDetailProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  taskId: string;
  projectId: string;
  name: string;
}

type DetailTab = "description" | "chat" | "comments" | "history";
const TABS: readonly DetailTab[] = ["description", "chat", "comments", "history"];
const TAB_LABELS: Record<DetailTab, string> = {
  description: "taskDetail.tabDescription",
  chat: "taskDetail.tabChat",
  comments: "taskDetail.tabComments",
  history: "taskDetail.tabHistory",
};

/** A task shown to its readers (the releases view among them): its facts, description, agent chat and history. */
export function TaskReadOnlyDetail(props: TaskReadOnlyDetailProps) {
  const t = useTranslate();
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent className="max-w-4xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>
            {props.name} · {t("permissions.readOnly")}
          </DialogTitle>
        </DialogHeader>
        {props.open ? <ReadOnlyBody {...props} /> : null}
      </DialogContent>
    </Dialog>
  );
}

function ReadOnlyBody({ taskId, projectId }: TaskReadOnlyDetailProps) {
  const t = useTranslate();
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const load = useReadOnlyTask(taskId, projectId, accountId);
  const members = useProjectMembers(projectId, user?.id ?? null);
  const columns = useAccountColumns();
  const [tab, setTab] = useState<DetailTab>("description");
  if (load.state === "loading") return <DialogBody>{t("common.loading")}</DialogBody>;
  if (load.state === "failed")
    return (
      <DialogBody>
        <p role="alert" className="text-sm text-destructive">
          {load.message}
        </p>
      </DialogBody>
    );
  const { task } = load;
  const status = columnTitle(task.status ?? "", columns.defs);
  const personName = (id: string) => {
    const member = members.members.find((entry) => entry.user_id === id);
    return member?.profile.full_name || member?.profile.email || id;
  };
  const people = [...task.assignee_ids.map(personName), ...task.agent_ids.map((id) => load.agentNames.get(id) ?? id)];
  const date = (value: string | null | undefined) => (value ? new Date(value).toLocaleDateString() : "—");
  return (
    <DialogBody className="grid gap-4 md:grid-cols-[minmax(0,3fr)_minmax(0,1fr)]">
      <div className="flex min-w-0 flex-col gap-3">
        <TabStrip tabs={TABS} active={tab} label={(name) => t(TAB_LABELS[name])} onChange={setTab} />
        <div role="tabpanel" className="text-sm">
          {tab === "description" ? (
            task.description?.trim() ? (
              <MarkdownText text={task.description} />
            ) : (
              <p className="text-muted-foreground">{t("projects.noDescriptionAvailable")}</p>
            )
          ) : tab === "chat" ? (
            <TaskChats chats={load.chats} />
          ) : accountId ? (
            <TaskCollaborationPanel
              key={tab}
              scope={{ accountId, projectId, taskId }}
              me={null}
              readOnly
              tabs={[tab === "comments" ? "comments" : "activity"]}
              columnTitle={(key) => {
                const found = columnTitle(key, columns.defs);
                return "title" in found ? found.title : translate(found.titleKey);
              }}
            />
          ) : null}
        </div>
      </div>
      <dl className="flex flex-col gap-1 text-sm" data-testid="read-only-facts">
        <dt className="text-muted-foreground">{t("taskDetail.status")}</dt>
        <dd>{"title" in status ? status.title : t(status.titleKey)}</dd>
        <dt className="text-muted-foreground">{t("taskDetail.progress")}</dt>
        <dd>{task.progress ?? 0}%</dd>
        <dt className="text-muted-foreground">{t("tasks.assignees")}</dt>
        <dd>{people.length > 0 ? people.join(", ") : t("tasks.unassigned")}</dd>
        <dt className="text-muted-foreground">{t("taskDetail.dates")}</dt>
        <dd>
          {date(task.start_date)} – {date(task.end_date)}
        </dd>
        <dt className="text-muted-foreground">{t("taskDetail.created")}</dt>
        <dd>{date(task.created_at)}</dd>
        <dt className="text-muted-foreground">{t("taskDetail.updated")}</dt>
        <dd>{date(task.updated_at)}</dd>
        {task.archived_at ? (
          <>
            <dt className="text-muted-foreground">{t("taskDetail.archived")}</dt>
            <dd>{date(task.archived_at)}</dd>
          </>
        ) : null}
      </dl>
    </DialogBody>
  );
}

function TaskChats({ chats }: { chats: ReadonlyArray<{ id: string; title: string; created_at: string }> }) {
  const t = useTranslate();
  const [chosen, setChosen] = useState<string | null>(null);
  const chatId = chosen ?? chats[0]?.id ?? null;
  const messages = useChatMessages(chatId);
  if (chats.length === 0) return <p className="text-muted-foreground">{t("taskDetail.noChats")}</p>;
  return (
    <div className="flex flex-col gap-2">
      {chats.length > 1 ? (
        <select
          aria-label={t("taskDetail.tabChat")}
          className="h-9 rounded-md border bg-card px-2"
          value={chatId ?? ""}
          onChange={(event) => setChosen(event.target.value)}
        >
          {chats.map((chat) => (
            <option key={chat.id} value={chat.id}>
              {chat.title} · {new Date(chat.created_at).toLocaleString()}
            </option>
          ))}
        </select>
      ) : null}
      {messages === null ? (
        <p className="text-muted-foreground">{t("common.loading")}</p>
      ) : (
        <ol className="flex flex-col gap-2" aria-label={t("taskDetail.tabChat")}>
          {messages.map((message) => (
            <li key={message.id} data-role={message.role} className="whitespace-pre-wrap rounded-md border p-2">
              {message.content}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
