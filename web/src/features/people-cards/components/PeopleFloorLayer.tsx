// The people on the live floor as something to click: a colleague's avatar
// opens their card; the directory finds anyone of the office and invites
// colleagues to the user's table; the others present without a seat are listed.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { isCallPhaseActive, useCallState } from "@/features/calls";
import type { FloorLayerProps } from "@/features/office";
import { personName, type DirectoryRow } from "@/features/global-search";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { useTranslate } from "@/platform/i18n/locale";
import type { Rect } from "@/ui/layout/placePopover";
import { AgentChatCard } from "./AgentChatCard";
import { useMentions } from "../model/useMentions";
import { DirectoryPanel } from "./DirectoryPanel";
import { MentionsBubble, MentionsPanel } from "./MentionsPanel";
import { SelfCard } from "./SelfCard";
import { OverflowPanel } from "./OverflowPanel";
import { PersonCard, type CardPerson } from "./PersonCard";

const AVATAR = { width: 52, height: 74 };

type OpenCard = { person: CardPerson; anchor: Rect; onFloor: boolean };

export function PeopleFloorLayer({ runtime, people, overflow, avatarScale }: FloorLayerProps) {
  const t = useTranslate();
  const frame = useRef<HTMLDivElement>(null);
  const [container, setContainer] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return;
    const measure = () => setContainer({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const [card, setCard] = useState<OpenCard | null>(null);
  const [agentCard, setAgentCard] = useState<{ id: string; name: string } | null>(null);
  const [directory, setDirectory] = useState<"search" | "online" | "overflow" | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const roomId = runtime.room?.id ?? null;
  const inCall = isCallPhaseActive(useCallState().phase);
  const mentions = useMentions(runtime.data.account_id, runtime.userId);
  const [mentionsOpen, setMentionsOpen] = useState(false);
  const [selfOpen, setSelfOpen] = useState(false);
  const shownMentions = useRef(new Set<string>());
  if (mentionsOpen) for (const mention of mentions.mentions) shownMentions.current.add(mention.id);
  const { markRead } = mentions;
  // Closing the mentions panel, however it closes, marks what it showed read.
  useEffect(() => {
    if (mentionsOpen || !shownMentions.current.size) return;
    markRead([...shownMentions.current]);
    shownMentions.current = new Set();
  }, [mentionsOpen, markRead]);
  // Any other card or panel takes the mentions panel's place.
  useEffect(() => {
    if (card || directory || agentCard || selfOpen) setMentionsOpen(false);
  }, [card, directory, agentCard, selfOpen]);
  const close = () => {
    setCard(null);
    setDirectory(null);
    setAgentCard(null);
    setMentionsOpen(false);
    setSelfOpen(false);
  };
  // Cards and the directory close when the room changes, a call starts, Escape is pressed or the floor is clicked.
  useEffect(close, [roomId, inCall]);
  useEffect(() => {
    if (!card && !directory && !agentCard && !mentionsOpen && !selfOpen) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && close();
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (
        !target?.closest(
          "[data-testid='office-agent-card'], [data-testid='office-agent-hit'], [data-testid='office-person-card'], [data-testid='office-directory'], [data-testid='office-overflow'], [data-testid='office-person-hit'], [data-testid='office-more-present'], [data-testid='office-mentions'], [data-testid='office-mentions-bubble'], [data-testid='office-self-card'], [data-testid='office-self-hit'], [role='dialog']",
        )
      )
        close();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onPointer);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onPointer);
    };
  }, [card, directory, agentCard, mentionsOpen, selfOpen]);

  const width = AVATAR.width * avatarScale;
  const height = AVATAR.height * avatarScale;
  const centre: Rect = { x: container.width / 2 - 26, y: container.height / 3, width: 52, height: 74 };
  const commonRoom = runtime.data.rooms.find((room) => room.kind === "common" && !room.archived_at) ?? null;
  const goToCommon = () => {
    if (commonRoom) runtime.navigation.openRoom(commonRoom.id);
    setCard(null);
    setDirectory(null);
  };
  const rowPerson = (row: DirectoryRow): CardPerson => ({
    id: row.id,
    name: personName(row),
    status: row.online ? (row.status ?? "online") : "offline",
    email: row.email,
    avatar: row.avatar,
  });

  return (
    <div
      ref={frame}
      className="pointer-events-none absolute inset-0"
      onClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {people
        .filter((person) => !person.self && !person.grouped && (person.kind === "human" || person.roomId === roomId))
        .map((person) => {
          const agent = person.kind === "agent";
          return (
            <button
              key={person.id}
              type="button"
              className={`pointer-events-auto absolute ${agent ? "rounded-xl" : "rounded-full"} focus:outline-2 focus:outline-sky-500`}
              style={{ left: person.x - width / 2, top: person.y - height, width, height }}
              aria-label={
                agent ? t("roomChat.chatWith", { name: person.name }) : t("users.officeOpenCard", { name: person.name })
              }
              data-testid={agent ? "office-agent-hit" : "office-person-hit"}
              data-person-id={person.id}
              onPointerEnter={() => setHovered(person.id)}
              onPointerLeave={() => setHovered((current) => (current === person.id ? null : current))}
              onClick={() => {
                setAgentCard(agent ? { id: person.id, name: person.name } : null);
                if (agent) {
                  setCard(null);
                  setDirectory(null);
                } else
                  setCard({
                    person: { id: person.id, name: person.name, status: person.status },
                    anchor: { x: person.x - width / 2, y: person.y - height, width, height },
                    onFloor: true,
                  });
              }}
            />
          );
        })}
      {people
        .filter((person) => person.self && !person.grouped)
        .map((person) => (
          <button
            key={person.id}
            type="button"
            className="pointer-events-auto absolute rounded-full focus:outline-2 focus:outline-sky-500"
            style={{ left: person.x - width / 2, top: person.y - height, width, height }}
            aria-label={t("users.officeSelfCard")}
            aria-expanded={selfOpen}
            data-testid="office-self-hit"
            onClick={() => {
              const opening = !selfOpen;
              close();
              setSelfOpen(opening);
            }}
          />
        ))}
      {selfOpen
        ? people
            .filter((person) => person.self)
            .map((person) => (
              <SelfCard
                key={person.id}
                accountId={runtime.data.account_id}
                anchor={{ x: person.x - width / 2, y: person.y - height, width, height }}
                container={container}
                onClose={() => setSelfOpen(false)}
              />
            ))
        : null}
      {people
        .filter((person) => person.self && !person.grouped && mentions.count > 0)
        .map((person) => (
          <MentionsBubble
            key={person.id}
            mentions={mentions.mentions}
            left={person.x}
            top={person.y - height - 8}
            onOpen={() => {
              close();
              setMentionsOpen(true);
            }}
          />
        ))}
      {mentionsOpen
        ? people
            .filter((person) => person.self)
            .map((person) => (
              <MentionsPanel
                key={person.id}
                mentions={mentions.mentions}
                anchor={{ x: person.x - width / 2, y: person.y - height, width, height }}
                container={container}
                onClose={() => setMentionsOpen(false)}
              />
            ))
        : null}
      {agentCard ? <AgentChatCard runtime={runtime} agent={agentCard} onClose={() => setAgentCard(null)} /> : null}
      {people
        .filter((person) => person.id === hovered && card?.person.id !== person.id)
        .map((person) => {
          const status = isPersonStatus(person.status) ? person.status : "offline";
          return (
            <span
              key={person.id}
              role="tooltip"
              className="absolute z-30 flex -translate-x-1/2 items-center gap-1 rounded-full bg-white px-2 py-0.5 text-xs text-slate-800 shadow"
              style={{ left: person.x, top: person.y + 4 }}
            >
              {person.kind === "agent" ? (
                person.name
              ) : (
                <>
                  <span className={`h-2 w-2 rounded-full ${STATUS_DOT[status]}`} aria-hidden />
                  {t(`presence.${status}`)}
                </>
              )}
            </span>
          );
        })}
      {!runtime.editing ? (
        <div className="pointer-events-auto absolute left-4 top-32 z-20 flex gap-2">
          <button
            type="button"
            className="rounded-full bg-white/95 px-3 py-1 text-sm font-medium text-slate-800 shadow"
            aria-expanded={directory === "search"}
            onClick={() => {
              setCard(null);
              setDirectory(directory === "search" ? null : "search");
            }}
          >
            {t("users.officeFindPeople")}
          </button>
          {overflow.length > 0 ? (
            <button
              type="button"
              className="rounded-full bg-white/95 px-3 py-1 text-sm font-medium text-slate-800 shadow"
              aria-expanded={directory === "overflow"}
              data-testid="office-more-present"
              onClick={() => {
                setCard(null);
                setDirectory(directory === "overflow" ? null : "overflow");
              }}
            >
              {t("users.officeMorePresent", { count: overflow.length })}
            </button>
          ) : null}
        </div>
      ) : null}
      {directory === "overflow" ? (
        <OverflowPanel
          people={overflow}
          onChoose={(person) =>
            setCard({
              person: { id: person.id, name: person.name, status: person.status },
              anchor: centre,
              onFloor: true,
            })
          }
          onClose={() => setDirectory(null)}
        />
      ) : directory ? (
        <DirectoryPanel
          key={directory}
          accountId={runtime.data.account_id}
          selfId={runtime.userId}
          onlineOnly={directory === "online"}
          presenceRevision={runtime.presence.presentUserIds.join(",")}
          roomName={(id) => runtime.data.rooms.find((room) => room.id === id)?.name ?? null}
          onChoose={(row) => setCard({ person: rowPerson(row), anchor: centre, onFloor: false })}
          onReach={(row) => {
            if (row.room_id) runtime.navigation.openRoom(row.room_id);
            setDirectory(null);
            setCard({ person: rowPerson(row), anchor: centre, onFloor: true });
          }}
          onGoToCommon={goToCommon}
          onClose={() => setDirectory(null)}
        />
      ) : null}
      {card ? (
        <PersonCard
          key={card.person.id}
          accountId={runtime.data.account_id}
          selfId={runtime.userId}
          person={card.person}
          anchor={card.anchor}
          container={container}
          canInvite={card.onFloor && card.person.id !== runtime.userId}
          onClose={() => setCard(null)}
          onInviteMore={() => {
            setCard(null);
            setDirectory("online");
          }}
          onGoToCommon={goToCommon}
        />
      ) : null}
    </div>
  );
}
