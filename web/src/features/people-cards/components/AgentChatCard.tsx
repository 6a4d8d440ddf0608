// An agent's card on the floor: the room's chat with that agent as the one
// other person, whose replies come from the agents of the room.
import { useMemo } from "react";
import type { OfficeRuntime } from "@/features/office";
import { RoomChatPanel, useRoomChat, type ChatPerson } from "@/features/room-chat";
import { useTranslate } from "@/platform/i18n/locale";

export function AgentChatCard({
  runtime,
  agent,
  onClose,
}: {
  runtime: OfficeRuntime;
  agent: { id: string; name: string };
  onClose: () => void;
}) {
  const t = useTranslate();
  const self = runtime.data.people.find((person) => person.id === runtime.userId);
  const people = useMemo<ChatPerson[]>(
    () => [
      ...(self ? [{ id: self.id, name: self.name, kind: "human" as const }] : []),
      { id: agent.id, name: agent.name, kind: "agent" as const },
    ],
    [self, agent.id, agent.name],
  );
  const chat = useRoomChat(runtime, people);
  return (
    <div
      role="dialog"
      aria-label={t("roomChat.chatWith", { name: agent.name })}
      className="pointer-events-auto absolute bottom-16 right-4 z-30"
      data-testid="office-agent-card"
    >
      <RoomChatPanel chat={chat} recipientName={agent.name} onClose={onClose} />
    </div>
  );
}
