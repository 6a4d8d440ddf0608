import { useState } from "react";
import { Pencil, Plus, Trash2, X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import type { ModelChoice } from "@/features/agents";
import { useMemberPermissions } from "@/features/team-admin";
import { toast } from "@/features/toasts";
import { askConfirmation } from "@/ui/confirm";
import {
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  Input,
} from "@/ui/kit";
import { PROJECT_CHAT_KINDS } from "../model/chatList";
import { useChatTurns } from "../model/useChatTurns";
import { useProjectAiChats, type ProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatView } from "./AgentChatView";

const KIND_LABELS: Record<string, string> = {
  product: "aiChats.kindProduct",
  architecture: "aiChats.kindArchitecture",
  design: "aiChats.kindDesign",
  development: "aiChats.kindDevelopment",
};

function failureText(failure: unknown, fallback: string): string {
  return (failure instanceof Error && failure.message.trim()) || translate(fallback);
}

export interface AiChatsPanelProps {
  projectId: string;
  projectName: string;
  /** The model of the chat's turns where this window has no agent catalogue. */
  turnModel?: ModelChoice | null;
  onClose?(): void;
}

/** The project's AI chats beside its page: the chats, their messages, and a chat with the agent. */
export function AiChatsPanel({ projectId, projectName, turnModel = null, onClose }: AiChatsPanelProps) {
  const t = useTranslate();
  const canWrite = useMemberPermissions().canWriteChat;
  const store = useProjectAiChats(projectId, null);
  const turns = useChatTurns({ projectId, projectName, model: turnModel });
  return (
    <section className="flex h-full min-h-0 flex-col" aria-label={t("aiChats.panelTitle", { name: projectName })}>
      <header className="flex items-center gap-1 border-b px-3 py-2">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">
          {t("aiChats.panelTitle", { name: projectName })}
        </h2>
        {canWrite ? <ChatActions store={store} /> : null}
        {onClose ? (
          <Button size="icon" variant="ghost" className="size-8" aria-label={t("common.close")} onClick={onClose}>
            <X className="size-4" />
          </Button>
        ) : null}
      </header>
      <AgentChatView store={store} turns={turns} canWrite={canWrite} />
    </section>
  );
}

function ChatActions({ store }: { store: ProjectAiChats }) {
  const t = useTranslate();
  const [renaming, setRenaming] = useState(false);
  const chat = store.activeChat;
  const open = (kind: string, title: string) =>
    void store
      .openKind(kind, title)
      .catch((failure: unknown) => toast.error(failureText(failure, "aiChats.sendFailed")));
  const remove = async () => {
    if (!chat) return;
    const agreed = await askConfirmation(translate("aiChats.deleteConfirm", { title: chat.title }), {
      title: translate("aiChats.delete"),
      confirmLabel: translate("aiChats.delete"),
      destructive: true,
    });
    if (!agreed) return;
    try {
      await store.deleteChat(chat.id);
      toast.success(translate("aiChats.deleted"));
    } catch (failure) {
      toast.error(failureText(failure, "aiChats.deleteFailed"));
    }
  };
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button size="icon" variant="ghost" className="size-8" aria-label={t("aiChats.newChat")}>
            <Plus className="size-4" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          {PROJECT_CHAT_KINDS.map(({ kind }) => (
            <DropdownMenuItem key={kind} onSelect={() => open(kind, translate(KIND_LABELS[kind]))}>
              {t(KIND_LABELS[kind])}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <Button
        size="icon"
        variant="ghost"
        className="size-8"
        disabled={!chat}
        aria-label={t("aiChats.rename")}
        onClick={() => setRenaming(true)}
      >
        <Pencil className="size-4" />
      </Button>
      <Button
        size="icon"
        variant="ghost"
        className="size-8"
        disabled={!chat}
        aria-label={t("aiChats.delete")}
        onClick={() => void remove()}
      >
        <Trash2 className="size-4" />
      </Button>
      {chat && renaming ? (
        <RenameDialog
          initial={chat.title}
          onClose={() => setRenaming(false)}
          onSave={async (title) => {
            await store.renameChat(chat.id, title);
            toast.success(translate("aiChats.renamed"));
          }}
        />
      ) : null}
    </>
  );
}

function RenameDialog({
  initial,
  onClose,
  onSave,
}: {
  initial: string;
  onClose(): void;
  onSave(title: string): Promise<void>;
}) {
  const t = useTranslate();
  const [title, setTitle] = useState(initial);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    try {
      await onSave(title);
      onClose();
    } catch (error) {
      setFailure(failureText(error, "aiChats.renameFailed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t("aiChats.rename")}</DialogTitle>
        </DialogHeader>
        <form
          className="flex flex-col gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <Input
            aria-label={t("aiChats.titleLabel")}
            value={title}
            maxLength={200}
            onChange={(event) => setTitle(event.target.value)}
          />
          {failure ? (
            <p role="alert" className="text-sm text-destructive">
              {failure}
            </p>
          ) : null}
          <DialogFooter>
            <Button type="button" variant="ghost" onClick={onClose}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={busy}>
              {t("common.save")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
