import { useMemo } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { invokeDesktop } from "@/platform/shell/desktop";
import { useNativeContextMenu, useShowNativeContextMenu, type ContextMenuAction } from "./useNativeContextMenu";

/** The chat tab the persona window opens on: its updates while some are unread. */
function tobbinChatView(unread: number): "updates" | "chat" {
  return unread > 0 ? "updates" : "chat";
}

/**
 * The persona button's native context menu: one item that asks the
 * persona window to open its chat. Answers the handlers for the button.
 */
export function useTobbinContextMenu(kind: "open", unread: number) {
  const t = useTranslate();
  const { menu, close, triggerProps } = useNativeContextMenu<null>();
  const actions = useMemo<ContextMenuAction[]>(
    () => [
      {
        id: `tobbin-${kind}`,
        label: t(`tobbin.${kind}`),
        onSelect: () =>
          void invokeDesktop("open_tobbin_chat", { scope: { view: tobbinChatView(unread) } }).catch(
            (failure: unknown) =>
              toast.error(
                t("tobbin.openFailed", { message: failure instanceof Error ? failure.message : String(failure) }),
              ),
          ),
      },
    ],
    [kind, unread, t],
  );
  useShowNativeContextMenu(menu, actions, close);
  return triggerProps(null);
}
