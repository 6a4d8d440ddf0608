// The read-only history of an archived room: its own session state for that
// room, never entered, showing the stored messages page by page.
import { useEffect, useMemo, useState } from "react";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { createRoomSession, roomMessages, type RoomSessionState } from "../runtime/roomSession";

function memoryStorage() {
  const values = new Map<string, string>();
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
}

export function RoomCollaborationPanel({ roomId }: { roomId: string }) {
  const t = useTranslate();
  const [state, setState] = useState<RoomSessionState | null>(null);
  const history = useMemo(
    () =>
      createRoomSession({
        rpc: (name, args) => callOfficeRpc(name, args),
        storage: memoryStorage(),
        scope: `history:${roomId}`,
        onChange: setState,
      }),
    [roomId],
  );
  useEffect(() => {
    history.setRoom(roomId, true);
  }, [history, roomId]);
  const current = state ?? history.state;
  const messages = roomMessages(current);
  const time = new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit" });
  return (
    <section aria-label={t("management.roomChat")} className="space-y-2 rounded border p-3">
      {current.error ? (
        <p role="alert" className="text-sm text-destructive">
          {current.error}
        </p>
      ) : null}
      {!current.snapshot ? (
        <p className="text-sm">{t("management.loadingRoom")}</p>
      ) : (
        <>
          <h3 className="font-medium">{t("management.chat")}</h3>
          {current.hasOlder ? (
            <Button size="sm" variant="outline" disabled={current.busy} onClick={() => void history.loadOlder()}>
              {t("management.olderMessages")}
            </Button>
          ) : null}
          {messages.length === 0 ? (
            <p className="text-sm text-muted-foreground">{t("management.noMessages")}</p>
          ) : (
            <ul aria-label={t("management.messages")} className="max-h-64 space-y-1 overflow-y-auto text-sm">
              {messages.map((message) => (
                <li key={message.id}>
                  <span className="font-medium">{message.sender_name}</span>{" "}
                  <time className="text-xs text-muted-foreground" dateTime={message.created_at}>
                    {time.format(new Date(message.created_at))}
                  </time>
                  <p>{message.body}</p>
                </li>
              ))}
            </ul>
          )}
          <p className="text-xs text-muted-foreground">{t("management.archiveNote")}</p>
        </>
      )}
    </section>
  );
}
