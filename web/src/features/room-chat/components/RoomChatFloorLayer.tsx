// The room chat on the live floor: the chat bar at the bottom with its unread
// badge, the chat panel, and the speech bubbles and reactions over avatars.
import { useMemo, useState } from "react";
import type { FloorLayerProps } from "@/features/office";
import { useTranslate } from "@/platform/i18n/locale";
import { reactionById } from "../model/reactions";
import { roomAgents, TYPING_BUBBLE, useRoomChat, type ChatPerson } from "../model/useRoomChat";
import { RoomChatPanel } from "./RoomChatPanel";
import { SpeechText } from "./SpeechText";
import { UnreadBadge } from "./UnreadBadge";

export function RoomChatFloorLayer({ runtime, people, avatarScale }: FloorLayerProps) {
  const t = useTranslate();
  const roomId = runtime.room?.id ?? null;
  const chatPeople = useMemo<ChatPerson[]>(
    () => [
      ...runtime.data.people.map((person) => ({ id: person.id, name: person.name, kind: "human" as const })),
      ...roomAgents(runtime, roomId),
    ],
    [runtime.data, roomId],
  );
  const chat = useRoomChat(runtime, chatPeople);
  const [open, setOpen] = useState(false);
  const showBar = !runtime.editing && !!roomId;

  return (
    <div onClick={(event) => event.stopPropagation()} onPointerDown={(event) => event.stopPropagation()}>
      {people
        .filter((person) => person.roomId === roomId)
        .map((person) => {
          const speech = chat.bubble(person.id);
          const reaction = reactionById(chat.reaction(person.id));
          if (!speech && !reaction) return null;
          return (
            <div
              key={person.id}
              className="pointer-events-none absolute z-10 flex -translate-x-1/2 flex-col items-center"
              style={{ left: person.x, top: person.y - 74 * avatarScale - 8, transform: "translate(-50%, -100%)" }}
              data-testid="room-chat-bubble"
              data-person-id={person.id}
            >
              {speech ? (
                <span
                  className="max-w-56 rounded-xl bg-white px-2 py-1 text-xs text-slate-800 shadow"
                  aria-label={speech === TYPING_BUBBLE ? t("roomChat.typingLabel", { name: person.name }) : undefined}
                >
                  {speech === TYPING_BUBBLE ? speech : <SpeechText text={speech} links={chat.bubbleLinks(person.id)} />}
                </span>
              ) : null}
              {reaction ? <span className="text-2xl">{reaction.emoji}</span> : null}
            </div>
          );
        })}
      {showBar ? (
        <div
          role="toolbar"
          aria-label={t("roomChat.bar")}
          className="absolute bottom-4 left-1/2 z-20 flex -translate-x-1/2 items-center gap-2 rounded-full bg-white/95 px-3 py-1 shadow"
        >
          <button
            type="button"
            className="relative rounded-full px-3 py-1 text-sm font-medium text-slate-800 hover:bg-slate-100"
            aria-pressed={open}
            onClick={() => setOpen(!open)}
          >
            {t("roomChat.chat")}
            <UnreadBadge count={open ? 0 : chat.unreadCount} />
          </button>
        </div>
      ) : null}
      {open && showBar ? (
        <div className="absolute bottom-16 right-4 z-30">
          <RoomChatPanel chat={chat} onClose={() => setOpen(false)} />
        </div>
      ) : null}
    </div>
  );
}
