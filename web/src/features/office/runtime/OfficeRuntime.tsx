// The one context object through which every office view reads and changes
// the office: structure, navigation, presentation documents, the room
// session, entry requests, the roster and presence.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { callOfficeRpc, isAccessDeniedError, isNetworkError } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { persistentStore } from "@/platform/store/persistentStore";
import type {
  EntryRequest,
  OfficeRoom,
  OfficeSpace,
  OfficeStructure,
  PresentationDocument,
  RoomMessage,
  RoomParticipant,
  RosterEntry,
  SeatPreference,
} from "./officeTypes";
import { useRoomCalls, type RoomCalls } from "../media/useRoomCalls";
import {
  rosterWithHeardPlaces,
  settledBy,
  withNotices,
  type HeardPlaces,
  type PlaceNotice,
} from "../model/heardPlaces";
import { officeFirstReads } from "./firstReads";
import { withNetworkRetries } from "./retryingLoader";
import { createRoomSession, roomMessages, type RoomSessionState } from "./roomSession";
import { usePersonStatusFollower } from "./usePersonStatusFollower";
import { useOfficePresence, type OfficePresence } from "./useOfficePresence";
import { sameRows, usePolled } from "./usePolled";

const ROOM_POLL_MS = 3_000;
const NO_PARTICIPANTS: RoomParticipant[] = [];

export type RoomRequest = { id: string; key: string; seatId?: string };

export type OfficeRuntime = {
  data: OfficeStructure;
  userId: string;
  profile: ReturnType<typeof useAuth>["profile"];
  navigation: {
    space: OfficeSpace | null;
    room: OfficeRoom | null;
    notice: string | null;
    request: RoomRequest | null;
    completeRequest: () => void;
    selectSpace: (spaceId: string) => void;
    openRoom: (roomId: string) => void;
    closeRoom: () => void;
  };
  room: OfficeRoom | null;
  rooms: OfficeRoom[];
  collaboration: RoomSessionState & {
    sessionId: string | null;
    occupiedRoomId: string | null;
    enter: () => Promise<boolean>;
    /** The session id while the session is in the current room, read at the moment of asking. */
    getSessionId: () => string | null;
    leave: () => void;
    refresh: () => Promise<void>;
    /** Older pages and the snapshot's page merged by id, oldest first. */
    messages: RoomMessage[];
    loadOlder: () => Promise<boolean>;
  };
  guestAccess: {
    requests: EntryRequest[];
    busy: boolean;
    error: string | null;
    request: (roomId: string) => Promise<boolean>;
    decide: (requestId: string, approve: boolean) => Promise<void>;
  };
  roster: RosterEntry[];
  rosterReady: boolean;
  seatPreferences: SeatPreference[];
  reloadRoster: () => Promise<void>;
  presence: OfficePresence;
  /** The zone call of the occupied room, its presentation, and whether any call is on. */
  media: RoomCalls["media"];
  roomCall: RoomCalls["roomCall"];
  inCall: boolean;
  presentation: PresentationDocument[] | null;
  presentationStructure: OfficeStructure | null;
  document: (id: string, kind: string, room?: boolean) => PresentationDocument | null;
  save: (id: string, kind: string, value: unknown, room?: boolean, expectedRevision?: number) => Promise<void>;
  reload: () => Promise<void>;
  run: (action: () => Promise<unknown>) => Promise<boolean>;
  error: string | null;
  editing: boolean;
  setEditing: (editing: boolean) => void;
  /** The management dialog, open on its first target, or null when closed. */
  management: { initial: ManagementTarget | null } | null;
  setManagement: (management: { initial: ManagementTarget | null } | null) => void;
};

export type ManagementTarget =
  | { kind: "space"; id: string | null }
  | { kind: "room"; id: string | null; spaceId: string }
  | { kind: "team"; id: string | null };

const RuntimeContext = createContext<OfficeRuntime | null>(null);

export function useOfficeRuntime(): OfficeRuntime {
  const runtime = useContext(RuntimeContext);
  if (!runtime) throw new Error("OfficeRuntimeProvider richiesto");
  return runtime;
}

export function occupiedRoomKey(accountId: string, userId: string): string {
  return `office-occupied-room:${accountId}:${userId}`;
}

function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

function useNavigation(data: OfficeStructure, accountId: string, userId: string, request: RoomRequest | null) {
  const usable = (roomId: string | null) => data.rooms.find((room) => room.id === roomId && !room.archived_at) ?? null;
  const [roomId, setRoomId] = useState<string | null>(
    () => usable(persistentStore.getItem(occupiedRoomKey(accountId, userId)))?.id ?? null,
  );
  const [spaceId, setSpaceId] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [handledKey, setHandledKey] = useState<string | null>(null);
  const [seenKey, setSeenKey] = useState<string | null>(null);

  if (request && request.key !== seenKey) {
    setSeenKey(request.key);
    const target = usable(request.id);
    if (target) {
      setRoomId(target.id);
      setSpaceId(target.space_id);
      setNotice(null);
    } else {
      setNotice(translate("office.requestedRoomUnavailable"));
      setHandledKey(request.key);
    }
  }
  const room = data.rooms.find((candidate) => candidate.id === roomId) ?? null;
  const pending = request && request.key !== handledKey && room?.id === request.id ? request : null;
  const pendingSpace = pending ? data.rooms.find((candidate) => candidate.id === pending.id)?.space_id : undefined;
  const space =
    data.spaces.find((candidate) => candidate.id === (pendingSpace ?? spaceId ?? room?.space_id)) ??
    data.spaces[0] ??
    null;
  return {
    space,
    room,
    notice,
    request: pending,
    completeRequest: () => setHandledKey(request?.key ?? null),
    selectSpace: (id: string) => {
      setSpaceId(id);
      setRoomId(null);
      setNotice(null);
    },
    openRoom: (id: string) => {
      const target = data.rooms.find((candidate) => candidate.id === id);
      if (!target) return;
      setRoomId(id);
      setSpaceId(target.space_id);
    },
    closeRoom: () => setRoomId(null),
  };
}

function usePresentation(data: OfficeStructure, accountId: string) {
  const [state, setState] = useState<{
    documents: PresentationDocument[] | null;
    structure: OfficeStructure | null;
    error: string | null;
  }>({
    documents: null,
    structure: null,
    error: null,
  });
  const latest = useRef(0);
  const load = useCallback(async () => {
    const mine = ++latest.current;
    try {
      const documents = await withNetworkRetries(() =>
        officeFirstReads.read<PresentationDocument[]>("office_get_presentation", accountId),
      );
      if (mine === latest.current) setState({ documents: documents ?? [], structure: data, error: null });
    } catch (failure) {
      if (mine !== latest.current) return;
      const text = isNetworkError(failure)
        ? translate("office.unreachable")
        : messageOf(failure, translate("office.unreachable"));
      setState((previous) => ({
        documents: isAccessDeniedError(failure) ? null : previous.documents,
        structure: previous.structure,
        error: text,
      }));
    }
  }, [accountId, data]);
  useEffect(() => {
    void load();
  }, [load]);
  return { ...state, load };
}

function useRoomSessionState(scope: string, room: OfficeRoom | null, onEntered: (roomId: string) => void) {
  const [state, setState] = useState<RoomSessionState | null>(null);
  const enteredRef = useRef(onEntered);
  enteredRef.current = onEntered;
  const controller = useMemo(
    () =>
      createRoomSession({
        rpc: (name, args) => {
          // the session's own reads and writes: early answers would no longer be the newest
          officeFirstReads.drop();
          return callOfficeRpc(name, args);
        },
        storage: sessionStorage,
        scope,
        onChange: setState,
        onEntered: (roomId) => enteredRef.current(roomId),
      }),
    [scope],
  );
  useEffect(() => {
    controller.setRoom(room?.id ?? null, !!room?.archived_at);
  }, [controller, room?.id, room?.archived_at]);
  useEffect(() => {
    const refresh = () => void controller.refresh();
    const onVisible = () => {
      if (document.visibilityState === "visible") refresh();
    };
    const timer = setInterval(refresh, ROOM_POLL_MS);
    window.addEventListener("focus", refresh);
    window.addEventListener("online", refresh);
    window.addEventListener("pageshow", refresh);
    document.addEventListener("visibilitychange", onVisible);
    let unmounted = false;
    return () => {
      unmounted = true;
      clearInterval(timer);
      window.removeEventListener("focus", refresh);
      window.removeEventListener("online", refresh);
      window.removeEventListener("pageshow", refresh);
      document.removeEventListener("visibilitychange", onVisible);
      // An immediate re-mount (development double effects) keeps the session.
      queueMicrotask(() => {
        if (unmounted) controller.leave();
      });
    };
  }, [controller]);
  return { controller, state: state ?? controller.state };
}

function useEntryRequests(accountId: string) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const polled = usePolled<EntryRequest[]>(
    accountId,
    async () => {
      const rows = await officeFirstReads.read<EntryRequest[]>("office_get_room_entry_requests", accountId);
      setError(null);
      return rows ?? [];
    },
    ROOM_POLL_MS,
    (failure) => {
      setError(messageOf(failure, translate("office.requestsUnavailable")));
      return [];
    },
  );
  const request = useCallback(
    async (roomId: string) => {
      setBusy(true);
      try {
        const reply = await callOfficeRpc<string>("office_request_room_entry", { p_room_id: roomId });
        if (reply === "unavailable") {
          toast.info(translate("office.entryNobodyInside"));
          return false;
        }
        await polled.reload();
        if (reply === "pending") toast.info(translate("office.entryRequestSent"));
        return reply === "allowed";
      } finally {
        setBusy(false);
      }
    },
    [polled],
  );
  const decide = useCallback(
    async (requestId: string, approve: boolean) => {
      setBusy(true);
      try {
        await callOfficeRpc("office_decide_room_entry", { p_request_id: requestId, p_approve: approve });
      } catch (failure) {
        setError(messageOf(failure, translate("office.decisionFailed")));
      } finally {
        await polled.reload();
        setBusy(false);
      }
    },
    [polled],
  );
  return { requests: polled.value ?? [], busy, error, request, decide };
}

const sameRoster = sameRows<RosterEntry>(["user_id", "room_id", "seat_id", "status", "name", "avatar"]);
const samePreferences = sameRows<SeatPreference>(["user_id", "room_id", "seat_id"]);
type RosterLists = { roster: RosterEntry[]; preferences: SeatPreference[]; startedAt: number };
const NO_ROWS: RosterEntry[] = [];

/**
 * The roster as read, with the seat moves heard on the presence channel over
 * it until a read begun after them answers.
 */
function useRoomRoster(accountId: string, userId: string, data: OfficeStructure) {
  const [heard, setHeard] = useState<HeardPlaces>(() => new Map());
  const polled = usePolled<RosterLists>(
    accountId,
    async () => {
      const startedAt = performance.now();
      const [roster, preferences] = await Promise.all([
        officeFirstReads.read<RosterEntry[]>("office_get_room_roster", accountId),
        officeFirstReads.read<SeatPreference[]>("office_get_seat_preferences", accountId),
      ]);
      return { roster: roster ?? [], preferences: preferences ?? [], startedAt };
    },
    ROOM_POLL_MS,
    (failure) => (isAccessDeniedError(failure) ? { roster: [], preferences: [], startedAt: -1 } : undefined),
    (a, b) => sameRoster(a.roster, b.roster) && samePreferences(a.preferences, b.preferences),
    (answer) => setHeard((previous) => settledBy(previous, answer.startedAt)),
  );
  const hear = useCallback((moves: PlaceNotice[]) => {
    if (moves.length === 0) return;
    // what the page has heard of is newer than any early answer
    officeFirstReads.drop();
    setHeard((previous) => withNotices(previous, moves, performance.now()));
  }, []);
  const read = polled.value?.roster ?? NO_ROWS;
  const roster = useMemo(
    () =>
      rosterWithHeardPlaces(
        read,
        heard,
        (roomId) => data.rooms.some((room) => room.id === roomId && !room.archived_at),
        userId,
      ),
    [read, heard, data.rooms, userId],
  );
  return {
    roster,
    seatPreferences: polled.value?.preferences ?? [],
    rosterReady: polled.ready,
    reloadRoster: polled.reload,
    hear,
  };
}

export type OfficeRuntimeProviderProps = {
  data: OfficeStructure;
  accountId: string;
  refreshStructure: () => Promise<void>;
  roomRequest: RoomRequest | null;
  children: ReactNode;
};

export function OfficeRuntimeProvider({
  data,
  accountId,
  refreshStructure,
  roomRequest,
  children,
}: OfficeRuntimeProviderProps) {
  const { user, profile } = useAuth();
  const userId = user!.id;
  const scope = `${accountId}:${userId}`;
  const navigation = useNavigation(data, accountId, userId, roomRequest);
  const [editing, setEditing] = useState(false);
  const [management, setManagement] = useState<OfficeRuntime["management"]>(null);
  // An archived room is read only: the management dialog opens on it.
  const archivedRoom = navigation.room?.archived_at ? navigation.room : null;
  const [shownArchived, setShownArchived] = useState<string | null>(null);
  if (archivedRoom && archivedRoom.id !== shownArchived) {
    setShownArchived(archivedRoom.id);
    setManagement({ initial: { kind: "room", id: archivedRoom.id, spaceId: archivedRoom.space_id } });
  }
  const presentation = usePresentation(data, accountId);
  const { hear, ...rosterState } = useRoomRoster(accountId, userId, data);
  const reloadRosterRef = useRef(rosterState.reloadRoster);
  reloadRosterRef.current = rosterState.reloadRoster;
  const presence = useOfficePresence(
    accountId,
    userId,
    () => void reloadRosterRef.current(),
    (move) => {
      hear([move]);
      void reloadRosterRef.current();
    },
  );
  const guestAccess = useEntryRequests(accountId);

  const spaceRooms = useMemo(
    () => data.rooms.filter((room) => room.space_id === navigation.space?.id && !room.archived_at),
    [data.rooms, navigation.space?.id],
  );
  const room =
    navigation.room && !navigation.room.archived_at && navigation.room.space_id === navigation.space?.id
      ? navigation.room
      : (spaceRooms[0] ?? null);

  const session = useRoomSessionState(scope, room, (roomId) => {
    void persistentStore.setItem(occupiedRoomKey(accountId, userId), roomId);
  });

  const guestRequest = guestAccess.request;
  const enter = useCallback(() => {
    const target = room;
    const askFirst =
      target && target.guest_access_enabled && !target.can_enter ? () => guestRequest(target.id) : undefined;
    return session.controller.enter(askFirst);
  }, [room, guestRequest, session.controller]);

  const reload = useCallback(async () => {
    await refreshStructure();
    await Promise.all([presentation.load(), rosterState.reloadRoster()]);
  }, [refreshStructure, presentation, rosterState]);

  const occupiedRoomId = session.state.session?.roomId ?? null;
  const calls = useRoomCalls({
    accountId,
    userId,
    sessionId: session.state.session?.id ?? null,
    participants: session.state.activeSnapshot?.participants ?? NO_PARTICIPANTS,
    furniture: presentation.documents?.find((doc) => doc.kind === "furniture" && doc.room_id === occupiedRoomId)?.value,
  });
  const setMyInCall = useRef(presence.setMyInCall);
  setMyInCall.current = presence.setMyInCall;
  useEffect(() => setMyInCall.current(calls.inCall), [calls.inCall]);

  const runtime: OfficeRuntime = {
    data,
    userId,
    profile,
    navigation,
    room,
    rooms: spaceRooms,
    collaboration: {
      ...session.state,
      sessionId: session.controller.sessionIdInRoom(),
      occupiedRoomId: session.state.session?.roomId ?? null,
      enter,
      getSessionId: session.controller.sessionIdInRoom,
      leave: session.controller.leave,
      refresh: session.controller.refresh,
      messages: roomMessages(session.state),
      loadOlder: session.controller.loadOlder,
    },
    guestAccess,
    ...rosterState,
    presence,
    media: calls.media,
    roomCall: calls.roomCall,
    inCall: calls.inCall,
    presentation: presentation.documents,
    presentationStructure: presentation.structure,
    document: (id, kind, isRoom = true) =>
      presentation.documents?.find((doc) => doc.kind === kind && (isRoom ? doc.room_id === id : doc.space_id === id)) ??
      null,
    save: async (id, kind, value, isRoom = true, expectedRevision) => {
      const current = presentation.documents?.find(
        (doc) => doc.kind === kind && (isRoom ? doc.room_id === id : doc.space_id === id),
      );
      officeFirstReads.drop();
      try {
        await callOfficeRpc("office_save_presentation", {
          p_room_id: isRoom ? id : null,
          p_space_id: isRoom ? null : id,
          p_kind: kind,
          p_value: value,
          p_expected_revision: expectedRevision ?? current?.revision ?? 0,
        });
      } finally {
        await presentation.load();
      }
    },
    reload,
    run: async (action) => {
      officeFirstReads.drop();
      try {
        await action();
        await reload();
        return true;
      } catch (failure) {
        toast.error(messageOf(failure, translate("office.actionFailed")));
        await reload();
        return false;
      }
    },
    error: presentation.error,
    editing,
    setEditing,
    management,
    setManagement,
  };
  usePersonStatusFollower(runtime, accountId);
  return <RuntimeContext.Provider value={runtime}>{children}</RuntimeContext.Provider>;
}
