// Being in a room: a server-side room session of this tab's own making,
// kept alive while the page is open and left again. At most one per tab.
import { isAccessDeniedError } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { RoomCollaboration, RoomMessage } from "./officeTypes";

/** A page of room messages holds at most this many; a full page means there may be older ones. */
export const MESSAGE_PAGE = 100;

export type RoomSessionRecord = { id: string; roomId: string };
export type Rpc = (name: string, args: Record<string, unknown>) => Promise<unknown>;
export type SessionStorageLike = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export type RoomSessionState = {
  session: RoomSessionRecord | null;
  snapshot: RoomCollaboration | null;
  activeSnapshot: RoomCollaboration | null;
  error: string | null;
  busy: boolean;
  /** Pages before the snapshot's, loaded on demand, oldest first. */
  older: RoomMessage[];
  hasOlder: boolean;
};

/** The older pages and the snapshot's page merged by id, oldest first. */
export function roomMessages(state: Pick<RoomSessionState, "older" | "snapshot">): RoomMessage[] {
  const seen = new Set<string>();
  const merged: RoomMessage[] = [];
  for (const message of [...state.older, ...(state.snapshot?.messages ?? [])]) {
    if (seen.has(message.id)) continue;
    seen.add(message.id);
    merged.push(message);
  }
  return merged;
}

export function roomSessionStorageKey(scope: string): string {
  return `plinthwick.office-session:${scope}`;
}

function readStored(storage: SessionStorageLike, key: string): RoomSessionRecord | null {
  try {
    const value = JSON.parse(storage.getItem(key) ?? "null") as Partial<RoomSessionRecord> | null;
    return value && typeof value.id === "string" && typeof value.roomId === "string"
      ? { id: value.id, roomId: value.roomId }
      : null;
  } catch {
    return null;
  }
}

function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

export type RoomSessionOptions = {
  rpc: Rpc;
  storage: SessionStorageLike;
  scope: string;
  onChange: (state: RoomSessionState) => void;
  onEntered?: (roomId: string) => void;
  newId?: () => string;
};

export function createRoomSession({
  rpc,
  storage,
  scope,
  onChange,
  onEntered,
  newId = () => crypto.randomUUID(),
}: RoomSessionOptions) {
  const key = roomSessionStorageKey(scope);
  let state: RoomSessionState = {
    session: readStored(storage, key),
    snapshot: null,
    activeSnapshot: null,
    error: null,
    busy: false,
    older: [],
    hasOlder: false,
  };
  let olderLoaded = false;
  let room: { id: string; archived: boolean } | null = null;
  let generation = 0;
  let leaveVersion = 0;
  let entering = false;
  let notice: string | null = null;
  let pendingEnter: { roomId: string; leaveVersion: number; promise: Promise<boolean> } | null = null;
  let queue: Promise<unknown> = Promise.resolve();
  let queued = 0;

  const set = (changes: Partial<RoomSessionState>) => {
    state = { ...state, ...changes };
    onChange(state);
  };

  function leave(): void {
    generation += 1;
    leaveVersion += 1;
    const session = state.session;
    storage.removeItem(key);
    olderLoaded = false;
    set({ session: null, activeSnapshot: null, older: [], hasOlder: false });
    if (session) rpc("office_leave_room", { p_session_id: session.id }).catch(() => undefined);
  }

  function leaveWithNotice(text: string): void {
    leave();
    notice = text;
    set({ error: text });
  }

  async function refresh(): Promise<void> {
    if (entering) return;
    const mine = ++generation;
    const session = state.session;
    const current = room;
    try {
      if (session) {
        const alive = await rpc("office_touch_room_session", { p_session_id: session.id });
        if (mine !== generation) return;
        if (alive === false && state.session?.id === session.id) {
          leaveWithNotice(translate("office.sessionClosed"));
          return;
        }
      }
    } catch (failure) {
      if (mine !== generation) return;
      if (isAccessDeniedError(failure)) return leaveWithNotice(messageOf(failure, translate("office.accessRevoked")));
      set({ error: messageOf(failure, translate("office.roomUnavailable")) });
      return;
    }
    let snapshot: RoomCollaboration | null = null;
    if (current) {
      try {
        snapshot = (await rpc("office_get_room_collaboration", {
          p_room_id: current.id,
          p_before: null,
        })) as RoomCollaboration;
      } catch (failure) {
        if (mine !== generation) return;
        if (isAccessDeniedError(failure)) {
          set({ snapshot: null });
          if (session && session.roomId === current.id)
            return leaveWithNotice(messageOf(failure, translate("office.accessRevoked")));
        }
        set({ error: messageOf(failure, translate("office.roomUnavailable")) });
        return;
      }
      if (mine !== generation) return;
      set({
        snapshot,
        error: notice,
        ...(olderLoaded ? {} : { hasOlder: (snapshot?.messages?.length ?? 0) === MESSAGE_PAGE }),
      });
    }
    if (!session) return;
    if (current && session.roomId === current.id) return set({ activeSnapshot: snapshot });
    try {
      const active = (await rpc("office_get_room_collaboration", {
        p_room_id: session.roomId,
        p_before: null,
      })) as RoomCollaboration;
      if (mine === generation) set({ activeSnapshot: active });
    } catch (failure) {
      if (mine !== generation) return;
      if (isAccessDeniedError(failure)) return leaveWithNotice(messageOf(failure, translate("office.accessRevoked")));
      set({ error: messageOf(failure, translate("office.roomUnavailable")) });
    }
  }

  function runQueued(action: () => Promise<boolean | void>): Promise<boolean> {
    queued += 1;
    set({ busy: true });
    const result = queue.then(async () => {
      set({ error: null });
      try {
        return (await action()) !== false;
      } catch (failure) {
        await refresh();
        set({ error: messageOf(failure, translate("office.actionFailed")) });
        return false;
      } finally {
        queued -= 1;
        if (queued === 0) set({ busy: false });
      }
    });
    queue = result;
    return result;
  }

  function enter(beforeEnter?: () => Promise<boolean>): Promise<boolean> {
    const target = room;
    if (!target || target.archived) return Promise.resolve(false);
    if (state.session?.roomId === target.id) return Promise.resolve(true);
    if (pendingEnter && pendingEnter.roomId === target.id && pendingEnter.leaveVersion === leaveVersion)
      return pendingEnter.promise;
    const askedAt = leaveVersion;
    const promise = runQueued(async () => {
      if (leaveVersion !== askedAt) return false;
      if (beforeEnter && !(await beforeEnter())) return false;
      const session = { id: newId(), roomId: target.id };
      entering = true;
      generation += 1;
      try {
        await rpc("office_enter_room", { p_room_id: target.id, p_session_id: session.id });
      } finally {
        entering = false;
      }
      if (leaveVersion !== askedAt) {
        rpc("office_leave_room", { p_session_id: session.id }).catch(() => undefined);
        return false;
      }
      const previous = state.session;
      if (previous && previous.id !== session.id)
        rpc("office_leave_room", { p_session_id: previous.id }).catch(() => undefined);
      notice = null;
      olderLoaded = false;
      storage.setItem(key, JSON.stringify(session));
      set({ session, error: null, older: [], hasOlder: false });
      onEntered?.(target.id);
      await refresh();
      return true;
    }).finally(() => {
      if (pendingEnter?.promise === promise) pendingEnter = null;
    });
    pendingEnter = { roomId: target.id, leaveVersion: askedAt, promise };
    return promise;
  }

  function loadOlder(): Promise<boolean> {
    return runQueued(async () => {
      const oldest = state.older[0] ?? state.snapshot?.messages?.[0];
      const current = room;
      if (!oldest || !current) return;
      const mine = generation;
      const page = (await rpc("office_get_room_collaboration", {
        p_room_id: current.id,
        p_before: oldest.id,
      })) as RoomCollaboration;
      if (mine !== generation || room !== current) return;
      const messages = page?.messages ?? [];
      olderLoaded = true;
      set({ older: [...messages, ...state.older], hasOlder: messages.length === MESSAGE_PAGE });
    });
  }

  return {
    get state() {
      return state;
    },
    setRoom(roomId: string | null, archived: boolean) {
      const changed = room?.id !== roomId;
      room = roomId ? { id: roomId, archived } : null;
      if (archived && state.session?.roomId === roomId) leave();
      if (changed) {
        olderLoaded = false;
        set({ snapshot: null, error: notice, older: [], hasOlder: false });
        void refresh();
      }
    },
    refresh,
    enter,
    leave,
    loadOlder,
    /** The session id while the session is in the current, unarchived room. */
    sessionIdInRoom(): string | null {
      return room && !room.archived && state.session?.roomId === room.id ? state.session.id : null;
    },
  };
}

export type RoomSession = ReturnType<typeof createRoomSession>;
