import "./persona.css";
// The page of the persona window: the mascot standing on the desktop,
// shown only to a signed-in, approved member of the current account.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { useDesktopEvent } from "@/platform/shell/useDesktopEvent";
import { readPersistedSetting, usePersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { desktopTobbinChatSize, desktopTobbinVisible } from "../settings";
import type { ChatScope } from "../model/askOffice";
import {
  AVATAR_STATUS_EVENT,
  parseAvatarStatus,
  readStoredAvatarStatus,
  statusLabel,
  type AvatarStatus,
} from "../model/avatarStatus";
import { TobbinWindowController, shellWindowOps } from "../window/tobbinWindow";
import { MascotBody } from "./MascotBody";
import { TobbinGame } from "../games/TobbinGame";
import type { GameKind } from "../games/useGameGesture";
import { DesktopTobbinChat } from "../chat/DesktopTobbinChat";
import type { PanelView } from "../chat/PersonaChatPanel";
import { LIVE_MESSAGES, useConversation } from "../chat/useConversation";
import { openPersonaLink } from "../chat/openInMain";
import { playUiSound } from "../mascot/sounds";
import { useNotificationCentre } from "../updates/useNotificationCentre";
import { useOfficeObservation } from "../observation/useOfficeObservation";
import { agentNoticesEnabled } from "../updates/PersonaDesktopNotices";
import { usePreferences } from "../updates/usePreferences";
import { useUpdateToasts } from "../updates/useUpdateToasts";
import { useMoments } from "../updates/useMoments";
import { petted } from "../updates/moments";
import { LIVE_SERVICES } from "../chat/conversation";

export const TOBBIN_OPEN_EVENT = "desktop-tobbin-open";

function useSessionReady(): boolean {
  const { user, profile, isApproved, hasAccountAccess } = useAuth();
  return Boolean(user && profile && profile.id === user.id && isApproved && hasAccountAccess);
}

function useAvatarStatus(): AvatarStatus {
  const [status, setStatus] = useState(readStoredAvatarStatus);
  useDesktopEvent<unknown>(AVATAR_STATUS_EVENT, (event) => setStatus(parseAvatarStatus(event.payload)));
  return status;
}

/** Picks up a waiting chat request when told of one, and once on start. */
function useChatRequests(onRequest: (scope: ChatScope) => void) {
  const take = useCallback(() => {
    invokeDesktop<ChatScope | null>("take_tobbin_chat_request")
      .then((scope) => {
        if (scope) onRequest(scope);
      })
      .catch((failure: Error) => toast.error(failure.message));
  }, [onRequest]);
  useDesktopEvent(TOBBIN_OPEN_EVENT, take, take);
}

export function DesktopTobbinApp() {
  const ready = useSessionReady();
  const controller = useMemo(
    () =>
      isDesktopApp()
        ? new TobbinWindowController(
            shellWindowOps(),
            () => readPersistedSetting(desktopTobbinChatSize),
            (size) => writePersistedSetting(desktopTobbinChatSize, size),
          )
        : null,
    [],
  );
  const [visible] = usePersistedSetting(desktopTobbinVisible);
  const [open, setOpen] = useState(false);
  const [view, setView] = useState<PanelView>("chat");
  const [scope, setScope] = useState<ChatScope>({});
  const [game, setGame] = useState<GameKind | null>(null);
  const shown = ready && visible;

  useEffect(() => {
    if (!controller) return;
    controller
      .request({ open: shown && open, visible: shown, game: shown && game !== null })
      .catch((failure) => console.error("Finestra di Tobbin:", failure));
  }, [controller, shown, open, game]);

  const openChat = useCallback((requested: ChatScope) => {
    writePersistedSetting(desktopTobbinVisible, true);
    setGame(null);
    setView(requested.view === "updates" || requested.view === "tasks" ? requested.view : "chat");
    // a bare request keeps the conversation the chat shows
    if (requested.projectId || requested.taskId || requested.messageId || requested.question) setScope(requested);
    setOpen((already) => {
      if (!already) playUiSound("open");
      return true;
    });
  }, []);

  if (!ready) return null;
  return (
    <PersonaOnDesktop
      controller={controller}
      shown={shown}
      open={open}
      scope={scope}
      onScope={setScope}
      view={view}
      onView={setView}
      onOpenChat={openChat}
      onCloseChat={() => setOpen(false)}
      game={game}
      onGame={setGame}
    />
  );
}

type DesktopProps = {
  controller: TobbinWindowController | null;
  shown: boolean;
  open: boolean;
  scope: ChatScope;
  onScope(scope: ChatScope): void;
  view: PanelView;
  onView(view: PanelView): void;
  onOpenChat(scope: ChatScope): void;
  onCloseChat(): void;
  game: GameKind | null;
  onGame(game: GameKind | null): void;
};

function PersonaOnDesktop(props: DesktopProps) {
  const { controller, shown, open, scope, onScope, view, onView, onOpenChat, onCloseChat, game, onGame } = props;
  const t = useTranslate();
  const { user, currentAccount } = useAuth();
  const status = useAvatarStatus();
  const projectId = scope.projectId ?? null;
  const taskId = scope.taskId ?? null;
  const updates = useNotificationCentre();
  const observation = useOfficeObservation(
    currentAccount && user ? { accountId: currentAccount.id, userId: user.id } : null,
    { heartbeat: true },
  );
  const conversation = useConversation(
    currentAccount && user ? { accountId: currentAccount.id, userId: user.id, projectId, taskId } : null,
    LIVE_SERVICES,
    LIVE_MESSAGES,
    observation,
  );
  useChatRequests(onOpenChat);
  const preferences = usePreferences(currentAccount && user ? { accountId: currentAccount.id, userId: user.id } : null);
  const noticesEnabled = agentNoticesEnabled(preferences);
  const openUpdates = useCallback(() => onOpenChat({ view: "updates" }), [onOpenChat]);
  useUpdateToasts({
    groups: updates.groups,
    loaded: updates.loaded,
    enabled: shown && noticesEnabled === true,
    panelOpen: open,
    openUpdates,
  });
  const openLink = useCallback((path: string) => openPersonaLink(path, () => undefined), []);
  const moments = useMoments({
    enabled: shown && noticesEnabled === true,
    busy: status.busy || conversation.busy,
    snapshot: observation.snapshot,
    onNavigate: openLink,
  });
  const hide = useCallback(() => writePersistedSetting(desktopTobbinVisible, false), []);
  const openFromMascot = useCallback(() => onOpenChat({}), [onOpenChat]);

  if (!shown) return null;
  if (game && !open) return <TobbinGame kind={game} onExit={() => onGame(null)} />;
  if (open) {
    return (
      <DesktopTobbinChat
        controller={controller}
        view={view}
        onView={onView}
        accountId={currentAccount?.id ?? ""}
        userId={user?.id}
        onBriefingAsked={() => void observation.markBriefed(new Date().toISOString()).catch(() => undefined)}
        conversation={conversation}
        onNavigate={openLink}
        updates={updates}
        preferences={preferences}
        observation={observation}
        onClose={onCloseChat}
        context={{ projectId, onChoose: (chosen) => onScope(chosen ? { projectId: chosen } : {}) }}
      />
    );
  }
  return (
    <MascotBody
      controller={controller}
      busy={status.busy || conversation.busy}
      unread={updates.unread}
      tooltip={`${t("tobbin.desktopHint")} · ${statusLabel(status, t)}`}
      moment={moments.moment}
      onPetted={() => moments.show(petted)}
      onOpenChat={openFromMascot}
      onSquashed={hide}
      onGame={onGame}
    />
  );
}
