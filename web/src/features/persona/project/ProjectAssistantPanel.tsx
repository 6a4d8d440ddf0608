// The persona's chat bound to one project, beside the project's page: the
// project's autopilot and the persona's briefing above the conversation,
// three quick questions while the conversation is empty.
import { Sparkles, X } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { ProjectAutonomySettings } from "@/features/autopilot";
import { useTranslate } from "@/platform/i18n/locale";
import { Composer } from "../chat/Composer";
import { openPersonaLink } from "../chat/openInMain";
import { ClearMessagesButton } from "../chat/PersonaChatPanel";
import { Transcript } from "../chat/Transcript";
import { LIVE_SERVICES } from "../chat/conversation";
import { LIVE_MESSAGES, useConversation } from "../chat/useConversation";
import { useOfficeObservation } from "../observation/useOfficeObservation";
import { BriefingSection } from "./BriefingSection";
import { useProjectBriefing } from "./useProjectBriefing";

export type ProjectAssistantPanelProps = { projectId: string; projectName: string; onClose(): void };

const QUICK_QUESTIONS = [
  "projectOverview.questionBlocked",
  "projectOverview.questionSummary",
  "projectOverview.questionNext",
] as const;

export function ProjectAssistantPanel(props: ProjectAssistantPanelProps) {
  const { currentAccount, user } = useAuth();
  if (!currentAccount || !user) return null;
  return (
    <Panel key={`${currentAccount.id}:${props.projectId}`} accountId={currentAccount.id} userId={user.id} {...props} />
  );
}

function Panel({
  accountId,
  userId,
  projectId,
  projectName,
  onClose,
}: ProjectAssistantPanelProps & { accountId: string; userId: string }) {
  const t = useTranslate();
  const navigate = useNavigate();
  const onNavigate = (path: string) => openPersonaLink(path, (to) => void navigate(to));
  const scope = useMemo(() => ({ accountId, userId, projectId }), [accountId, userId, projectId]);
  const conversationScope = useMemo(() => ({ ...scope, taskId: null }), [scope]);
  const observation = useOfficeObservation(scope);
  const conversation = useConversation(conversationScope, LIVE_SERVICES, LIVE_MESSAGES, observation);
  const briefing = useProjectBriefing(scope);
  const [draft, setDraft] = useState("");
  const blocked = conversation.busy || conversation.clearing;
  return (
    <section
      aria-label={t("projectOverview.assistant")}
      className="flex size-full min-h-0 flex-col bg-background"
      data-testid="project-assistant"
      onKeyDown={(event) => {
        if (event.key === "Escape" && !event.defaultPrevented) onClose();
      }}
    >
      <header className="flex items-center gap-2 border-b px-3 py-2">
        <Sparkles aria-hidden className="size-4 shrink-0" />
        <div className="min-w-0 flex-1">
          <div className="text-sm font-semibold">{t("projectOverview.assistant")}</div>
          <div className="truncate text-xs text-muted-foreground">{projectName}</div>
        </div>
        <ClearMessagesButton conversation={conversation} />
        <button
          type="button"
          aria-label={t("projectOverview.closeAssistant")}
          className="rounded p-1 hover:bg-accent"
          onClick={onClose}
        >
          <X aria-hidden className="size-4" />
        </button>
      </header>
      <Transcript
        accountId={accountId}
        messages={conversation.messages}
        busy={conversation.busy}
        preview={conversation.preview}
        progress={conversation.progress}
        error={conversation.error}
        loading={conversation.loading}
        onNavigate={onNavigate}
        introduction={
          <div className="space-y-2">
            <ProjectAutonomySettings accountId={accountId} userId={userId} projectId={projectId} />
            <BriefingSection scope={scope} state={briefing} onNavigate={onNavigate} />
          </div>
        }
        emptyState={
          <span className="flex flex-col gap-1">
            {QUICK_QUESTIONS.map((key) => (
              <button
                key={key}
                type="button"
                className="rounded-md border px-2 py-1 text-left text-sm text-foreground hover:bg-accent disabled:opacity-50"
                disabled={blocked || !conversation.desktop}
                onClick={() => void conversation.ask(t(key))}
              >
                {t(key)}
              </button>
            ))}
          </span>
        }
      />
      <Composer
        conversation={conversation}
        draft={draft}
        onDraft={setDraft}
        label={t("projectOverview.placeholder")}
        placeholder={t("projectOverview.placeholder")}
        autoFocus
      />
    </section>
  );
}
