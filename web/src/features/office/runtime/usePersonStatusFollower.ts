// While this user sits in a room, their person status follows it: "meeting"
// during a call, else the status the room's appearance gives (default
// "online"). Each change is sent once, one after the other.
import { useEffect, useRef } from "react";
import { callOfficeRpc } from "@/platform/backend";
import type { PersonStatus } from "@/features/presence";
import { readAppearance } from "../model/roomAppearance";
import type { OfficeRuntime } from "./OfficeRuntime";

/** The status this user takes, or null while it does not follow a room. */
export function followedStatus(runtime: OfficeRuntime): PersonStatus | null {
  const roomId = runtime.collaboration.occupiedRoomId;
  if (!runtime.presentation || !roomId) return null;
  const room = runtime.data.rooms.find((candidate) => candidate.id === roomId);
  if (!room) return null;
  const inCall = runtime.presence.sessions.some(
    (session) => session.sessionId === runtime.presence.selfSessionId && session.inCall,
  );
  if (inCall) return "meeting";
  return readAppearance(runtime.document(roomId, "appearance")?.value, room.kind).presenceStatus;
}

export function usePersonStatusFollower(runtime: OfficeRuntime, accountId: string): void {
  const status = followedStatus(runtime);
  const sent = useRef<PersonStatus | null>(null);
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const run = useRef(runtime.run);
  run.current = runtime.run;
  useEffect(() => {
    if (!status || status === sent.current) return;
    sent.current = status;
    chain.current = chain.current.then(() =>
      run.current(() => callOfficeRpc("office_set_person_status", { p_account_id: accountId, p_status: status })),
    );
  }, [status, accountId]);
}
