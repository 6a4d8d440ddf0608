import { useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";

type InviteStatus = "sent" | "already_pending" | "room_unavailable";

/**
 * Sends one invitation to the user's table at a time; answers whether it
 * reached the person (sent now or already pending).
 */
export function useRoomInvite(accountId: string | null, recipientId: string | null, recipientName: string) {
  const t = useTranslate();
  const running = useRef(false);
  const [sending, setSending] = useState(false);
  const [roomUnavailable, setRoomUnavailable] = useState(false);

  const send = async (): Promise<boolean> => {
    if (running.current || !accountId || !recipientId) return false;
    running.current = true;
    setSending(true);
    setRoomUnavailable(false);
    try {
      const answer = await callOfficeRpc<{ status: InviteStatus }>("send_office_table_invitation", {
        p_account_id: accountId,
        p_recipient_id: recipientId,
      });
      if (answer.status === "room_unavailable") {
        setRoomUnavailable(true);
        return false;
      }
      if (answer.status === "already_pending") {
        toast.info(t("officeInvite.alreadyPending"));
        return true;
      }
      toast.success(t("officeInvite.sent"));
      return true;
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message.trim()) || t("officeInvite.failed"));
      return false;
    } finally {
      running.current = false;
      setSending(false);
    }
  };

  return {
    sending,
    roomUnavailable,
    roomUnavailableText: t("officeInvite.roomUnavailable", { name: recipientName }),
    send,
  };
}
