// The arcade over the live floor: when the user and at least one colleague
// sit at the same arcade table, the game dialog opens for that table, once
// per arrival; closed, it stays closed until the user sits down there again.
// Sitting down at an arcade also tells the room, through its chat.
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { arcadeGathering, type FloorLayerProps } from "@/features/office";
import { postLocalChatLine } from "@/features/room-chat";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { ARCADE_NOTICE, noticeLine, parseNotice, sortNotices, type ArcadeNotice } from "../model/arcadeNotice";

const ArcadeDialog = lazy(() => import("./ArcadeDialog").then((module) => ({ default: module.ArcadeDialog })));

export function ArcadeFloorLayer({ runtime, people }: FloorLayerProps) {
  const me = people.find((person) => person.self);
  const accountId = runtime.data.account_id;
  const room = runtime.room;
  const historyScope = room?.is_guest ? runtime.collaboration.sessionId : null;
  const nameOf = (id: string) => runtime.data.people.find((person) => person.id === id)?.name ?? "";
  const postLine = (notice: ArcadeNotice) => {
    if (!accountId) return;
    postLocalChatLine(
      { accountId, userId: runtime.userId, roomId: notice.roomId, historyScope },
      {
        id: `arcade:${notice.id}`,
        senderId: notice.userId,
        text: noticeLine(nameOf(notice.userId), translate("arcade.invitation")),
        at: Date.now(),
      },
    );
  };
  const postLineRef = useRef(postLine);
  postLineRef.current = postLine;

  // Newly seated at an arcade: tell the others and the own chat.
  const seatedAt = me?.zoneType === "arcade" && me.zoneId ? { roomId: me.roomId, zoneId: me.zoneId } : null;
  const arrivalKey = seatedAt && me ? `${me.roomId}:${me.seatId}` : null;
  const presence = runtime.presence;
  useEffect(() => {
    if (!arrivalKey || !seatedAt) return;
    const notice = { id: crypto.randomUUID(), at: Date.now(), zoneId: seatedAt.zoneId, roomId: seatedAt.roomId };
    void presence.broadcastChatSignal({ type: ARCADE_NOTICE, ...notice }).then((sent) => {
      if (!sent) toast.error(translate("arcade.inviteFailed"));
    });
    postLineRef.current({ ...notice, userId: runtime.userId });
    // Only a new arrival announces itself.
  }, [arrivalKey]);

  // Colleagues' notices, shown while they sit at that table in the user's room.
  const [notices, setNotices] = useState<ArcadeNotice[]>([]);
  useEffect(
    () =>
      presence.subscribeChatSignals((payload) => {
        const notice = parseNotice(payload);
        if (notice && notice.userId !== runtime.userId) setNotices((held) => [...held, { ...notice, at: Date.now() }]);
      }),
    [presence, runtime.userId],
  );
  useEffect(() => {
    if (notices.length === 0) return;
    const { show, keep } = sortNotices(notices, people, Date.now());
    show.forEach((notice) => postLineRef.current(notice));
    if (show.length > 0 || keep.length !== notices.length) setNotices(keep);
    const timer = setTimeout(() => setNotices((held) => sortNotices(held, [], Date.now()).keep), 10_000);
    return () => clearTimeout(timer);
  }, [notices, people]);

  const gathering = arcadeGathering(people);
  const [closedArrival, setClosedArrival] = useState<string | null>(null);
  if (!gathering || !arrivalKey || closedArrival === arrivalKey || !accountId) return null;
  return (
    <Suspense fallback={null}>
      <ArcadeDialog
        key={gathering.zoneId}
        accountId={accountId}
        userId={runtime.userId}
        zoneId={gathering.zoneId}
        onClose={() => setClosedArrival(arrivalKey)}
      />
    </Suspense>
  );
}
