// The page of one room inside the front office: its people and agents as
// large avatars with their speech bubbles and reactions, the room's own
// widgets, its chat as a side panel and the room's actions.
import { useEffect, useMemo, useRef, useState } from "react";
import type { OfficeRoom, OfficeRuntime } from "@/features/office";
import {
  OFFICE_REACTIONS,
  RoomChatPanel,
  SpeechText,
  TYPING_BUBBLE,
  UnreadBadge,
  useRoomChat,
  type ChatPerson,
} from "@/features/room-chat";
import { useTranslate } from "@/platform/i18n/locale";
import { peopleAvatarSize } from "../model/cards";
import { useFrontOfficeGrid } from "../model/useFrontOfficeGrid";
import { WIDGET_TYPES, WIDGET_LABELS, type WidgetType } from "../model/widgets";
import type { Occupant } from "./FrontOfficeOverlay";
import { WidgetCard } from "./WidgetCard";

type Props = { runtime: OfficeRuntime; room: OfficeRoom; occupants: readonly Occupant[]; onExit: () => void };

export function OfficePersonAvatar({ person, size = 52 }: { person: ChatPerson; size?: number }) {
  const agent = person.kind === "agent";
  const side = agent ? Math.round(size * 0.75) : size;
  return (
    <span
      className={`flex items-center justify-center bg-slate-600 font-semibold text-white ${agent ? "rounded-2xl" : "rounded-full"}`}
      style={{ width: side, height: side, fontSize: side / 2.6 }}
      aria-hidden
    >
      {person.name.slice(0, 1).toUpperCase()}
    </span>
  );
}

export function RoomPage({ runtime, room, occupants, onExit }: Props) {
  const t = useTranslate();
  const people = useMemo<ChatPerson[]>(() => {
    const byId = new Map<string, ChatPerson>();
    for (const occupant of occupants)
      if (occupant.kind === "agent") byId.set(occupant.id, { id: occupant.id, name: occupant.name, kind: "agent" });
    const self = runtime.data.people.find((person) => person.id === runtime.userId);
    byId.set(runtime.userId, { id: runtime.userId, name: self?.name ?? t("roomChat.you"), kind: "human" });
    for (const entry of runtime.collaboration.snapshot?.participants ?? [])
      byId.set(entry.user_id, { id: entry.user_id, name: entry.name, kind: "human" });
    return [...byId.values()];
  }, [occupants, runtime.data.people, runtime.userId, runtime.collaboration.snapshot, t]);
  const chatPeople = useMemo(
    () => [
      ...runtime.data.people.map((person) => ({ id: person.id, name: person.name, kind: "human" as const })),
      ...people.filter((person) => person.kind === "agent"),
    ],
    [runtime.data.people, people],
  );
  const chat = useRoomChat(runtime, chatPeople, { aiRoomId: room.id });
  const [chatOpen, setChatOpen] = useState(false);
  const [editingWidgets, setEditingWidgets] = useState(false);
  const grid = useFrontOfficeGrid({
    userId: runtime.userId,
    accountId: runtime.data.account_id,
    gridScope: `room:${room.id}`,
    widgetScope: room.id,
    rooms: [],
    canMoveRooms: false,
    saveRoomOrder: async () => false,
    resizeRoom: async () => false,
  });
  const frame = useRef<HTMLDivElement>(null);
  const [frameSize, setFrameSize] = useState({ width: 960, height: 600 });
  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const observer = new ResizeObserver(() =>
      setFrameSize({ width: element.clientWidth, height: element.clientHeight }),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const size = peopleAvatarSize(people.length, frameSize.width, frameSize.height);
  const sessionFailed = !!runtime.collaboration.error && !runtime.collaboration.sessionId;
  const close = () => {
    chat.stopTyping();
    runtime.navigation.closeRoom();
    onExit();
  };

  return (
    <section
      className="absolute inset-0 z-10 flex bg-white/95"
      aria-label={t("frontOffice.roomPage", { name: room.name })}
      data-testid="front-office-room-page"
    >
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex items-center gap-2 px-4 py-2" role="toolbar" aria-label={t("frontOffice.widgetDock")}>
          <h3 className="text-lg font-semibold">{room.name}</h3>
          <select
            aria-label={t("frontOffice.add")}
            className="rounded border px-1 text-xs"
            value=""
            onChange={(event) => event.target.value && void grid.addWidget(event.target.value as WidgetType, null)}
          >
            <option value="">{t("frontOffice.add")}</option>
            {WIDGET_TYPES.map((type) => (
              <option key={type} value={type}>
                {t(WIDGET_LABELS[type])}
              </option>
            ))}
          </select>
          <button
            type="button"
            className="rounded border px-2 text-xs"
            onClick={() => setEditingWidgets(!editingWidgets)}
          >
            {editingWidgets ? t("frontOffice.doneWidgets") : t("frontOffice.editWidgets")}
          </button>
          {room.can_curate ? (
            <button
              type="button"
              className="rounded border px-2 text-xs"
              onClick={() => runtime.setManagement({ initial: { kind: "room", id: room.id, spaceId: room.space_id } })}
            >
              {t("frontOffice.customise")}
            </button>
          ) : null}
        </div>
        {sessionFailed ? (
          <p className="mx-4 rounded bg-amber-50 px-2 py-1 text-sm text-amber-800" role="status">
            {runtime.collaboration.error}{" "}
            <button type="button" className="underline" onClick={() => void runtime.collaboration.enter()}>
              {t("frontOffice.reenter")}
            </button>
          </p>
        ) : null}
        {grid.widgets.length > 0 ? (
          <div className="grid grid-cols-4 gap-2 px-4" style={{ gridAutoRows: "140px" }}>
            {grid.widgets.map((widget) => (
              <div key={widget.id} className="flex flex-col">
                {editingWidgets ? (
                  <button
                    type="button"
                    className="self-end text-[11px] underline"
                    onClick={() => void grid.removeWidget(widget.id)}
                  >
                    {t("frontOffice.remove", { name: widget.label?.trim() || t(WIDGET_LABELS[widget.type]) })}
                  </button>
                ) : null}
                <WidgetCard
                  widget={widget}
                  editing={editingWidgets}
                  present={people}
                  update={(patch) => void grid.updateWidget(widget.id, patch)}
                />
              </div>
            ))}
          </div>
        ) : null}
        <div ref={frame} className="flex min-h-0 flex-1 flex-wrap content-center justify-center gap-7 p-4">
          {people.map((person) => {
            const speech = chat.bubble(person.id);
            const reaction = OFFICE_REACTIONS.find((entry) => entry.id === chat.reaction(person.id));
            return (
              <figure
                key={person.id}
                className="flex flex-col items-center gap-1"
                style={{ width: Math.max(132, size + 24) }}
                data-testid="room-page-person"
                data-person-id={person.id}
              >
                <div className="min-h-8 max-w-full">
                  {speech ? (
                    <p
                      className="rounded-xl bg-white px-2 py-1 text-xs text-slate-800 shadow"
                      aria-label={
                        speech === TYPING_BUBBLE ? t("frontOffice.speaking", { name: person.name }) : undefined
                      }
                    >
                      {speech === TYPING_BUBBLE ? (
                        <span className="room-chat-dots">•••</span>
                      ) : (
                        <SpeechText text={speech} links={chat.bubbleLinks(person.id)} />
                      )}
                    </p>
                  ) : null}
                </div>
                <OfficePersonAvatar person={person} size={size} />
                <figcaption className="text-sm">
                  {person.name} {reaction ? <span className="text-xl">{reaction.emoji}</span> : null}
                </figcaption>
              </figure>
            );
          })}
        </div>
        <div className="flex justify-center gap-2 p-3" role="toolbar" aria-label={t("frontOffice.roomActions")}>
          <button
            type="button"
            className="relative rounded-full border px-3 py-1 text-sm"
            aria-pressed={chatOpen}
            onClick={() => setChatOpen(!chatOpen)}
          >
            {t("roomChat.chat")}
            <UnreadBadge count={chatOpen ? 0 : chat.unreadCount} />
          </button>
          <button type="button" className="rounded-full border px-3 py-1 text-sm" onClick={close}>
            {t("frontOffice.closeRoom")}
          </button>
        </div>
      </div>
      {chatOpen ? (
        <aside className="w-80 shrink-0 p-2" aria-label={t("frontOffice.messages")}>
          <RoomChatPanel chat={chat} onClose={() => setChatOpen(false)} />
        </aside>
      ) : null}
    </section>
  );
}
