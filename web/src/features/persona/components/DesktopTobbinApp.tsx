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
import { DesktopTobbinChat } from "../chat/DesktopTobbinChat";
import type { PanelView } from "../chat/PersonaChatPanel";
import { useConversation } from "../chat/useConversation";
import { openPersonaLink } from "../chat/openInMain";
import { playUiSound } from "../mascot/sounds";
import { useNotificationCentre } from "../updates/useNotificationCentre";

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
  const shown = ready && visible;

  useEffect(() => {
    if (!controller) return;
    controller
      .request({ open: shown && open, visible: shown })
      .catch((failure) => console.error("Finestra di Tobbin:", failure));
  }, [controller, shown, open]);

  const openChat = useCallback((requested: ChatScope) => {
    writePersistedSetting(desktopTobbinVisible, true);
    setView(requested.view === "updates" ? "updates" : "chat");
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
      view={view}
      onView={setView}
      onOpenChat={openChat}
      onCloseChat={() => setOpen(false)}
    />
  );
}

type DesktopProps = {
  controller: TobbinWindowController | null;
  shown: boolean;
  open: boolean;
  scope: ChatScope;
  view: PanelView;
  onView(view: PanelView): void;
  onOpenChat(scope: ChatScope): void;
  onCloseChat(): void;
};

function PersonaOnDesktop({ controller, shown, open, scope, view, onView, onOpenChat, onCloseChat }: DesktopProps) {
  const t = useTranslate();
  const { user, currentAccount } = useAuth();
  const status = useAvatarStatus();
  const projectId = scope.projectId ?? null;
  const taskId = scope.taskId ?? null;
  const updates = useNotificationCentre();
  const conversation = useConversation(
    currentAccount && user ? { accountId: currentAccount.id, userId: user.id, projectId, taskId } : null,
  );
  useChatRequests(onOpenChat);
  const hide = useCallback(() => writePersistedSetting(desktopTobbinVisible, false), []);
  const openFromMascot = useCallback(() => onOpenChat({}), [onOpenChat]);

  if (!shown) return null;
  if (open) {
    return (
      <DesktopTobbinChat
        controller={controller}
        view={view}
        onView={onView}
        accountId={currentAccount?.id ?? ""}
        conversation={conversation}
        onNavigate={(path) => openPersonaLink(path, () => undefined)}
        updates={updates}
        onClose={onCloseChat}
      />
    );
  }
  return (
    <MascotBody
      controller={controller}
      busy={status.busy || conversation.busy}
      unread={updates.unread}
      tooltip={`${t("tobbin.desktopHint")} · ${statusLabel(status, t)}`}
      onOpenChat={openFromMascot}
      onSquashed={hide}
    />
  );
}
