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
  const shown = ready && visible;

  useEffect(() => {
    if (!controller) return;
    controller
      .request({ open: false, visible: shown })
      .catch((failure) => console.error("Finestra di Tobbin:", failure));
  }, [controller, shown]);

  if (!ready) return null;
  return <PersonaOnDesktop controller={controller} shown={shown} />;
}

function PersonaOnDesktop({ controller, shown }: { controller: TobbinWindowController | null; shown: boolean }) {
  const t = useTranslate();
  const status = useAvatarStatus();
  const onChatRequest = useCallback(() => {
    writePersistedSetting(desktopTobbinVisible, true);
    toast.info(t("tobbin.chatUnavailable"));
  }, [t]);
  useChatRequests(onChatRequest);
  const hide = useCallback(() => writePersistedSetting(desktopTobbinVisible, false), []);

  if (!shown) return null;
  return (
    <MascotBody
      controller={controller}
      busy={status.busy}
      unread={0}
      tooltip={`${t("tobbin.desktopHint")} · ${statusLabel(status, t)}`}
      onOpenChat={onChatRequest}
      onSquashed={hide}
    />
  );
}
