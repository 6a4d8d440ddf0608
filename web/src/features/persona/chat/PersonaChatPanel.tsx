// The persona's chat panel: the conversation first, then the updates.
import { format } from "date-fns";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { backendClient } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { setTobbinSounds, tobbinSounds } from "../mascot/sounds";
import { unreadCountText, updateRoute, type UpdateGroup } from "../updates/updates";
import type { NotificationCentre } from "../updates/useNotificationCentre";
import { PreferencesDialog } from "../updates/PreferencesDialog";
import type { Preferences } from "../updates/usePreferences";
import { ActivityLog } from "./ActivityLog";
import { NewTaskCard, SuggestionList, WelcomeStarters } from "./ChatStarters";
import { Composer } from "./Composer";
import { ContextPicker } from "./ContextPicker";
import { GuidePicker } from "../guide/GuidePicker";
import { Notes, type NotesObservation } from "./Notes";
import { TasksView } from "./TasksView";
import { Transcript } from "./Transcript";
import { chatSuggestions, outgoingQuestion, type SuggestionId } from "./suggestions";
import type { Conversation as ConversationState } from "./useConversation";

export type PanelView = "chat" | "updates" | "tasks";

export type PersonaChatPanelProps = {
  view: PanelView;
  onView(view: PanelView): void;
  accountId: string;
  /** The signed-in user, whose Autopilot log the chat shows. */
  userId?: string;
  conversation: ConversationState;
  /** Opens an in-app page the conversation links to. */
  onNavigate(path: string): void;
  updates: NotificationCentre;
  /** The user's notification preferences, which the updates let them change. */
  preferences?: Preferences;
  onClose(): void;
  /** The header's pointer press (the persona window drags itself from it). */
  onHeaderPointerDown?(event: React.PointerEvent<HTMLElement>): void;
  /** The panel's corner, where a frame puts its resize handle. */
  corner?: ReactNode;
  /** Told when the briefing suggestion is sent: the briefing counts as seen. */
  onBriefingAsked?(): void;
  /** What the persona observes of the office, for the notes over the conversation. */
  observation?: NotesObservation;
  /** The chat's project, chosen in the header; without it the panel keeps the scope it was given. */
  context?: { projectId: string | null; onChoose(projectId: string | null): void };
};

function Header({
  onClose,
  onPointerDown,
  picker,
}: {
  onClose(): void;
  onPointerDown?: PersonaChatPanelProps["onHeaderPointerDown"];
  picker?: ReactNode;
}) {
  const t = useTranslate();
  const [sounds] = usePersistedSetting(tobbinSounds);
  return (
    <header className="flex items-center gap-2 border-b px-3 py-2" onPointerDown={onPointerDown}>
      <div className="min-w-0 flex-1 select-none">
        <div className="truncate font-semibold">{t("tobbin.ask")}</div>
        <div className="truncate text-xs text-muted-foreground">{t("tobbin.colleague")}</div>
      </div>
      {picker}
      <button
        type="button"
        data-no-window-drag
        className="rounded px-2 py-1 text-xs hover:bg-accent"
        onClick={() => setTobbinSounds(!sounds)}
      >
        {sounds ? "Disattiva i suoni di Tobbin" : "Attiva i suoni di Tobbin"}
      </button>
      <button
        type="button"
        data-no-window-drag
        aria-label={t("tobbin.closePanel")}
        title={t("tobbin.backgroundReply")}
        className="rounded px-2 py-1 hover:bg-accent"
        onClick={onClose}
      >
        ×
      </button>
    </header>
  );
}

/** Deletes the scope's messages: not while an answer runs, and not when there are none. */
export function ClearMessagesButton({ conversation }: { conversation: ConversationState }) {
  return (
    <button
      type="button"
      className="text-xs text-muted-foreground hover:underline disabled:opacity-50"
      title="Cancella tutti i messaggi di questa conversazione"
      disabled={conversation.busy || conversation.clearing || conversation.messages.length === 0}
      onClick={conversation.clear}
    >
      Cancella tutti i messaggi
    </button>
  );
}

const NO_OBSERVATION: NotesObservation = { snapshot: null, error: null, refresh: async () => undefined };

/** The project a scope names, by name, for the texts that mention it. */
function useProjectName(projectId: string | null): string | null {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    setName(null);
    if (!projectId) return;
    let live = true;
    void backendClient
      .from("projects")
      .select("name")
      .eq("id", projectId)
      .maybeSingle<{ name: string }>()
      .then(({ data }) => live && setName(data?.name ?? null));
    return () => {
      live = false;
    };
  }, [projectId]);
  return name;
}

function Conversation({
  accountId,
  conversation,
  onNavigate,
  projectId,
  userId,
  onBriefingAsked,
  onClose,
  observation,
  onChooseProject,
}: Pick<
  PersonaChatPanelProps,
  "accountId" | "userId" | "conversation" | "onNavigate" | "onBriefingAsked" | "onClose" | "observation"
> & {
  projectId: string | null;
  onChooseProject?(projectId: string | null): void;
}) {
  const t = useTranslate();
  const [draft, setDraft] = useState("");
  const [creatingTask, setCreatingTask] = useState(false);
  const [suggesting, setSuggesting] = useState(false);
  const [pickingGuide, setPickingGuide] = useState(false);
  const [notesOpen, setNotesOpen] = useState(false);
  const textarea = useRef<HTMLTextAreaElement>(null);
  const projectName = useProjectName(projectId);
  const locked = conversation.busy || conversation.clearing;
  const choose = (id: SuggestionId) => {
    const suggestion = chatSuggestions(projectName).find((candidate) => candidate.id === id)!;
    textarea.current?.focus({ preventScroll: true });
    setSuggesting(false);
    if (suggestion.intent === "guide") setPickingGuide(true);
    else if (suggestion.intent === "createTask") setCreatingTask(true);
    else {
      if (id === "briefing") onBriefingAsked?.();
      void conversation.ask(suggestion.question);
    }
  };
  const openSuggestions = () => {
    if (conversation.desktop && !creatingTask && !locked) setSuggesting(true);
  };
  return (
    <div
      className="relative flex min-h-0 flex-1 flex-col"
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setSuggesting(false);
      }}
    >
      <Notes
        observation={observation ?? NO_OBSERVATION}
        projectId={projectId}
        open={notesOpen}
        onOpen={setNotesOpen}
        onOpenProject={(chosen) => {
          setNotesOpen(false);
          onChooseProject?.(chosen);
        }}
        onNavigate={onNavigate}
      />
      <div className="flex justify-end px-3 pt-2">
        <ClearMessagesButton conversation={conversation} />
      </div>
      {userId && <ActivityLog scope={{ accountId, userId, projectId }} onNavigate={onNavigate} />}
      <div className="relative flex min-h-0 flex-1 flex-col" hidden={notesOpen}>
        <Transcript
          accountId={accountId}
          messages={conversation.messages}
          busy={conversation.busy}
          preview={conversation.preview}
          progress={conversation.progress}
          error={conversation.error}
          loading={conversation.loading}
          onNavigate={onNavigate}
          emptyState={conversation.desktop ? <WelcomeStarters disabled={locked} onChoose={choose} /> : undefined}
          trailer={
            creatingTask ? <NewTaskCard projectName={projectName} onCancel={() => setCreatingTask(false)} /> : null
          }
        />
        {suggesting && (
          <SuggestionList
            suggestions={chatSuggestions(projectName)}
            onChoose={(suggestion) => choose(suggestion.id)}
            onClose={() => setSuggesting(false)}
          />
        )}
      </div>
      {pickingGuide && (
        <GuidePicker
          accountId={accountId}
          projectId={projectId}
          onClose={() => setPickingGuide(false)}
          onStarted={() => {
            setPickingGuide(false);
            onClose();
          }}
        />
      )}
      <Composer
        conversation={conversation}
        draft={draft}
        onDraft={setDraft}
        label={t("tobbin.talk")}
        placeholder={creatingTask ? t("tobbin.describeTask") : t("tobbin.askPlaceholder")}
        textareaRef={textarea}
        outgoing={(text) => outgoingQuestion(text, creatingTask)}
        onSent={() => {
          setCreatingTask(false);
          setSuggesting(false);
        }}
        onTextFocus={openSuggestions}
        onEscape={(event) => {
          if (!suggesting) return;
          event.stopPropagation();
          setSuggesting(false);
        }}
      />
    </div>
  );
}

function Updates({
  updates,
  preferences,
  onNavigate,
  onClose,
}: {
  updates: NotificationCentre;
  preferences?: Preferences;
  onNavigate(path: string): void;
  onClose(): void;
}) {
  const t = useTranslate();
  const [actionOnly, setActionOnly] = useState(false);
  const [choosing, setChoosing] = useState(false);
  // Opening an update reads it, shows its page and puts the panel away.
  const open = (group: UpdateGroup, route: string) => {
    if (group.unread) void updates.read(group).catch(() => undefined);
    onNavigate(route);
    onClose();
  };
  const shown = actionOnly ? updates.groups.filter((group) => group.needsAction || group.unread) : updates.groups;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2 px-3 py-2 text-sm">
      <p>{updates.unread > 0 ? unreadCountText(updates.unread) : "Nessun aggiornamento non letto."}</p>
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          className="rounded border px-2 py-1 text-xs disabled:opacity-50"
          disabled={updates.unread === 0 || updates.loading}
          onClick={() => void updates.readAll().catch(() => undefined)}
        >
          Segna tutti gli aggiornamenti come letti
        </button>
        {preferences && (
          <button type="button" className="rounded border px-2 py-1 text-xs" onClick={() => setChoosing(true)}>
            {t("tobbin.updatePreferences")}
          </button>
        )}
        <button
          type="button"
          aria-pressed={!actionOnly}
          className="rounded px-2 py-1 text-xs"
          onClick={() => setActionOnly(false)}
        >
          Tutti
        </button>
        <button
          type="button"
          aria-pressed={actionOnly}
          className="rounded px-2 py-1 text-xs"
          onClick={() => setActionOnly(true)}
        >
          Da gestire
        </button>
      </div>
      {choosing && preferences && <PreferencesDialog preferences={preferences} onClose={() => setChoosing(false)} />}
      {updates.error && (
        <p role="alert" className="text-destructive">
          {updates.error}{" "}
          <button type="button" className="underline" onClick={updates.reload}>
            Riprova
          </button>
        </p>
      )}
      {updates.loading && updates.groups.length === 0 ? (
        <p className="text-muted-foreground">Caricamento aggiornamenti…</p>
      ) : shown.length === 0 ? (
        <p className="text-muted-foreground">
          {actionOnly ? "Nessun aggiornamento da gestire." : "Nessun aggiornamento."}
        </p>
      ) : (
        <ul className="min-h-0 flex-1 space-y-2 overflow-y-auto">
          {shown.map((group) => {
            const route = updateRoute(group);
            return (
              <li key={group.id} data-unread={group.unread} className="rounded-lg border p-2">
                <div className="flex items-baseline gap-2">
                  <span className="flex-1 font-medium">{group.title}</span>
                  {group.unread && <span className="text-xs text-primary">Nuovo</span>}
                </div>
                <div className="text-xs text-muted-foreground">
                  {format(new Date(group.createdAt), "dd/MM/yyyy HH:mm")}
                </div>
                {group.body && <p className="mt-1 whitespace-pre-wrap">{group.body}</p>}
                <div className="mt-1 flex gap-2 text-xs">
                  {route && (
                    <button
                      type="button"
                      className="underline"
                      aria-label={`Apri: ${group.title}`}
                      onClick={() => open(group, route)}
                    >
                      Apri
                    </button>
                  )}
                  {group.unread && (
                    <button
                      type="button"
                      className="underline"
                      aria-label={`Segna come letto: ${group.title}`}
                      onClick={() => void updates.read(group).catch(() => undefined)}
                    >
                      Segna come letto
                    </button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function PersonaChatPanel(props: PersonaChatPanelProps) {
  const { view, onView, updates } = props;
  const t = useTranslate();
  const tabs: [PanelView, string][] = [
    ["chat", "Chat"],
    ["updates", updates.unread > 0 ? `Aggiornamenti (${updates.unread})` : "Aggiornamenti"],
    ["tasks", t("tobbin.tasksTab")],
  ];
  return (
    <section
      className="desktop-tobbin-chat relative flex size-full flex-col overflow-hidden rounded-xl border bg-background text-foreground shadow-xl"
      onKeyDown={(event) => {
        if (event.key === "Escape") props.onClose();
      }}
    >
      <Header
        onClose={props.onClose}
        onPointerDown={props.onHeaderPointerDown}
        picker={
          props.context ? (
            <ContextPicker
              accountId={props.accountId}
              projectId={props.context.projectId}
              disabled={props.conversation.busy}
              onChoose={props.context.onChoose}
            />
          ) : null
        }
      />
      <div role="tablist" className="flex gap-1 border-b px-2">
        {tabs.map(([name, label]) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={view === name}
            className={`px-3 py-1.5 text-sm ${view === name ? "border-b-2 border-primary font-medium" : "text-muted-foreground"}`}
            onClick={() => onView(name)}
          >
            {label}
          </button>
        ))}
      </div>
      {view === "chat" ? (
        <>
          <Conversation
            accountId={props.accountId}
            conversation={props.conversation}
            onNavigate={props.onNavigate}
            projectId={props.context?.projectId ?? null}
            userId={props.userId}
            onBriefingAsked={props.onBriefingAsked}
            onClose={props.onClose}
            observation={props.observation}
            onChooseProject={props.context?.onChoose}
          />
        </>
      ) : view === "updates" ? (
        <Updates
          updates={updates}
          preferences={props.preferences}
          onNavigate={props.onNavigate}
          onClose={props.onClose}
        />
      ) : (
        <TasksView accountId={props.accountId} projectId={props.context?.projectId ?? null} />
      )}
      {props.corner}
    </section>
  );
}
