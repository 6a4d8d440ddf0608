// The group part of the calls controller: at most one open room of up to
// five people whose media runs through the SFU, the invitations that ring,
// and one call record per member for the panels.
import { cameraBitrate, presentationBitrate, type PresentationQuality } from "./callQuality";
import type { CallPeer, CallState } from "./callsController";
import type { GroupCallsBackend, GroupRoomRecord, ParticipantRow, RoomResult } from "./groupBackend";
import { MemberSubscription, type SubscriptionStatus } from "./memberSubscription";
import type { NativeMediaStream, NativeMediaTrack } from "./nativeMedia";
import type { ConnectionState } from "./nativePeer";
import type { SfuSession } from "./sfuSession";

/** Pauses before each further read of an invited room; null: no further attempt. */
const ROOM_READ_RETRY_MS = [40, 80, 160, 320, 640, null] as const;

export const GROUP_LIMIT = 5;

/** What the group part needs of the controller that owns the media. */
export interface GroupHost {
  readonly userId: string;
  generation(): number;
  advanceGeneration(): number;
  notify(key: string): void;
  publish(): void;
  acquireMedia(video: boolean): Promise<NativeMediaStream | null>;
  micAnnounced(): boolean;
  screenTrack(): NativeMediaTrack | null;
  presentationQuality(): PresentationQuality;
  cameraQuality(): "low" | "high";
  releaseIfIdle(): void;
  /** The connecting or connected direct call, if any. */
  openDirectCall(): { callId: string; peer: CallPeer } | null;
  isOpenDirectCall(callId: string): boolean;
  /** The other person of a direct call still known. */
  directCallPeer(callId: string): string | null;
  /** Ends a direct call that moved into a room: recorded as ended, no notice. */
  hangUpMoved(callId: string): Promise<void>;
  /** Marks a direct call as moving into a room, so its end shows no notice. */
  markMoved(callId: string): void;
  /** Hides a direct call carried into the open room; it stays up until its other person is there too. */
  hideMoved(callId: string): void;
  endDirectCalls(): Promise<void>;
  profile(userId: string): Promise<CallPeer>;
}

export interface GroupRoomsOptions {
  backend: GroupCallsBackend;
  createSfuSession: (roomId: string) => SfuSession;
  ringMs?: number;
  retryDelaysMs?: readonly number[];
  /** Sends the leave of the open room while the page goes away. */
  leaveOnExit?: (roomId: string) => void;
}

interface Member {
  peer: CallPeer | null;
  /** The profile being read while `peer` is not known yet. */
  loadingPeer: Promise<void> | null;
  status: "invited" | "joined";
  sessionId: string | null;
  trackNames: string[];
  sourceMids: Record<string, string>;
  subscription: MemberSubscription | null;
  subscriptionStatus: SubscriptionStatus;
  presenting: boolean;
  micEnabled: boolean;
}

interface Room {
  roomId: string;
  zoneKey: string | null;
  /** The direct call this room grew from, kept up until its other person joined the room. */
  movedCallId: string | null;
  sfu: SfuSession;
  published: boolean;
  connection: ConnectionState;
  members: Map<string, Member>;
  closing: boolean;
  announcedMic: boolean | null;
  micChain: Promise<unknown>;
  presentingChain: Promise<unknown>;
}

interface Invitation {
  roomId: string;
  inviter: CallPeer;
  timer: ReturnType<typeof setTimeout>;
}

const NOTICE_OF_CODE: Record<string, string> = {
  busy: "users.videoCallBusy",
  offline: "users.videoCallOffline",
  full: "users.groupCallFull",
};
const noticeOf = (code: string) => NOTICE_OF_CODE[code] ?? "users.videoCallFailed";

/** Says what became of an invitation of the user's, so that one left unanswered can be told from the logs. */
function logInvitation(roomId: string, what: string): void {
  console.info(`Group call ${roomId}: ${what}`);
}

export class GroupRooms {
  private room: Room | null = null;
  private readonly invitations = new Map<string, Invitation>();
  private leaving: Promise<void> = Promise.resolve();
  private pendingOperations = 0;
  private switching = false;
  private disposed = false;
  private unsubscribe: (() => void) | null = null;

  constructor(
    private readonly host: GroupHost,
    private readonly options: GroupRoomsOptions,
  ) {
    void options.backend
      .subscribe(
        (row) => void this.onParticipant(row),
        (room) => this.onRoomChange(room),
        () => void this.catchUp(),
      )
      .then((remove) => (this.disposed ? remove() : (this.unsubscribe = remove)))
      .catch(() => undefined); // roster refreshes still apply
  }

  // ---- what the controller reads ---------------------------------------------

  get sfu(): SfuSession | null {
    return this.room?.sfu ?? null;
  }

  get roomId(): string | null {
    return this.room?.roomId ?? null;
  }

  /** Whether the open room is an office zone's. */
  get inZone(): boolean {
    return this.room?.zoneKey != null;
  }

  get publishedRoomId(): string | null {
    return this.room?.published ? this.room.roomId : null;
  }

  isIdle(): boolean {
    return this.room === null && this.invitations.size === 0 && this.pendingOperations === 0;
  }

  activity(): "switching" | "connecting" | null {
    if (this.switching) return "switching";
    if (this.pendingOperations > 0 || (this.room && this.room.connection !== "connected")) return "connecting";
    return null;
  }

  private memberConnected(room: Room, userId: string, member: Member): boolean {
    if (room.connection !== "connected" || !member.sessionId || member.trackNames.length === 0) return false;
    if (member.subscriptionStatus !== "connected") return false;
    const stream = room.sfu.streamFor(userId);
    if (member.trackNames.includes(`${userId}-audio`)) {
      return stream?.getAudioTracks().some((track) => track.readyState === "live") ?? false;
    }
    return stream !== null || room.sfu.screenFor(userId) !== null;
  }

  records(base: CallState): CallState[] {
    const records: CallState[] = [];
    const room = this.room;
    if (room) {
      for (const [userId, member] of room.members) {
        if (!member.peer) continue;
        const failed = member.subscriptionStatus === "failed";
        const phase =
          member.status === "invited"
            ? "calling"
            : failed
              ? "failed"
              : this.memberConnected(room, userId, member)
                ? "connected"
                : "connecting";
        records.push({
          ...base,
          phase,
          callId: `group:${room.roomId}:${userId}`,
          role: member.status === "invited" ? "caller" : null,
          peer: member.peer,
          groupId: room.roomId,
          remoteStream: room.sfu.streamFor(userId),
          remoteScreenStream: member.presenting ? room.sfu.screenFor(userId) : null,
          connection: failed ? "failed" : room.connection,
          peerPresenting: member.presenting,
          peerMicEnabled: member.micEnabled,
        });
      }
    }
    for (const invitation of this.invitations.values()) {
      records.push({
        ...base,
        phase: "ringing",
        callId: `invite:${invitation.roomId}`,
        role: "callee",
        peer: invitation.inviter,
        groupId: invitation.roomId,
      });
    }
    return records;
  }

  /** The people in the open room (invited or joined), the user included. */
  private headcount(room: Room): number {
    return 1 + [...room.members.values()].length;
  }

  // ---- adding people -----------------------------------------------------------

  async addPeople(userIds: readonly string[]): Promise<void> {
    const ids = [...new Set(userIds)].filter((id) => id !== this.host.userId);
    if (ids.length === 0 || this.disposed) return;
    const room = this.room;
    if (room && !room.zoneKey) {
      const fresh = ids.filter((id) => !room.members.has(id));
      if (this.headcount(room) + fresh.length > GROUP_LIMIT) return this.host.notify(NOTICE_OF_CODE.full);
      const generation = this.host.generation();
      for (const id of fresh) {
        if (generation !== this.host.generation() || this.room !== room) return;
        const invited = await this.options.backend.invite(room.roomId, id).catch((): RoomResult => ({
          ok: false,
          code: "failed",
        }));
        if (!invited.ok) return this.host.notify(noticeOf(invited.code));
      }
      return;
    }
    const direct = this.host.openDirectCall();
    const people = [...new Set([...(direct ? [direct.peer.id] : []), ...ids])];
    if (people.length + 1 > GROUP_LIMIT) return this.host.notify(NOTICE_OF_CODE.full);
    this.pendingOperations += 1;
    this.switching = direct !== null;
    this.host.publish();
    try {
      const created = await this.options.backend
        .create(ids, direct?.callId ?? null)
        .catch((): RoomResult => ({ ok: false, code: "failed" }));
      if (!created.ok) return this.host.notify(noticeOf(created.code));
      if (direct) this.host.markMoved(direct.callId);
      await this.join(created.room);
    } finally {
      this.pendingOperations -= 1;
      this.switching = false;
      this.host.publish();
    }
  }

  // ---- joining and leaving -------------------------------------------------------

  private async join(record: GroupRoomRecord): Promise<void> {
    if (this.disposed) return;
    if (record.status !== "active") {
      await this.options.backend.leave(record.id, null).catch(() => undefined);
      return;
    }
    if (this.room?.roomId === record.id) return;
    if (this.room) await this.leave({ notice: null });
    await this.leaving;
    if (this.disposed) return;
    const room: Room = {
      roomId: record.id,
      zoneKey: record.zoneKey,
      movedCallId: null,
      sfu: this.options.createSfuSession(record.id),
      published: false,
      connection: "new",
      members: new Map(),
      closing: false,
      announcedMic: null,
      micChain: Promise.resolve(),
      presentingChain: Promise.resolve(),
    };
    this.room = room;
    this.host.publish();
    let stream: NativeMediaStream | null;
    try {
      stream = await this.host.acquireMedia(record.zoneKey !== null);
    } catch (failure) {
      await this.leave({ notice: (failure as { messageKey?: string }).messageKey ?? "users.videoCallFailed" });
      return;
    }
    if (!stream || this.room !== room) {
      if (this.room === room) await this.leave({ notice: null });
      return;
    }
    // Until the media is published, a failure is the publishing's to answer (see publishInRoom).
    let publishing = true;
    const follow = (sfu: SfuSession) => {
      sfu.onRemoteStream(() => this.host.publish());
      sfu.onConnectionState((state) => {
        if (this.room !== room || room.sfu !== sfu) return;
        if (state === "failed" && publishing) return;
        room.connection = state;
        if (state === "failed") void this.leave({ notice: "users.videoCallConnectionFailed" });
        else if (state === "connected") room.announcedMic = null;
        this.announceMic();
        this.host.publish();
      });
    };
    follow(room.sfu);
    try {
      await this.publishInRoom(room, stream, follow);
      publishing = false;
      const screen = this.host.screenTrack();
      if (screen) {
        await room.sfu.replaceVideoTrack(screen);
        await room.sfu.setVideoBitrate(presentationBitrate(this.host.presentationQuality()), "maintain-resolution");
      } else if (this.host.cameraQuality() === "high") {
        await room.sfu.setVideoBitrate(cameraBitrate("high"));
      }
    } catch {
      if (this.room === room) await this.leave({ notice: "users.videoCallConnectionFailed" });
      return;
    }
    if (this.room !== room) return;
    room.published = true;
    this.announceMic();
    const own = await this.refreshRoster(room);
    if (this.room !== room) return;
    if (own && own.status !== "joined") return this.leave({ remote: true, notice: "users.videoCallEnded" });
    if (this.host.screenTrack()) this.setPresenting(true);
    // The room's people are shown only once their profiles are read: until then the room would look
    // empty, a moved call would seem over and the call window would close in between.
    await Promise.all([...room.members.values()].map((member) => member.loadingPeer));
    if (this.room !== room) return;
    if (record.fromCallId && this.host.isOpenDirectCall(record.fromCallId)) {
      room.movedCallId = record.fromCallId;
      this.host.hideMoved(record.fromCallId);
      await this.endMovedCallOnceFollowed(room);
    }
    this.host.publish();
  }

  /**
   * Publishes the user's media in the room. A first connection that fails (on a busy machine the SFU may
   * give up on its checks before they are answered) is tried once more on a fresh SFU session, once the
   * SFU has forgotten the first.
   */
  private async publishInRoom(room: Room, stream: NativeMediaStream, follow: (sfu: SfuSession) => void) {
    try {
      await room.sfu.publish(stream);
    } catch (failure) {
      if (this.room !== room) throw failure;
      await room.sfu.closeAndForget();
      if (this.room !== room) throw failure;
      room.sfu = this.options.createSfuSession(room.roomId);
      follow(room.sfu);
      await room.sfu.publish(stream);
    }
  }

  /**
   * The direct call the room grew from ends, without a notice, once its other person is in the room
   * (or will not come): until then it carries the two people's voices while the room connects.
   */
  private async endMovedCallOnceFollowed(room: Room, leaving = false): Promise<void> {
    const callId = room.movedCallId;
    if (!callId) return;
    const peer = this.host.directCallPeer(callId);
    if (!leaving && peer && room.members.get(peer)?.status === "invited") return;
    room.movedCallId = null;
    await this.host.hangUpMoved(callId);
  }

  async leave({ remote = false, notice = null }: { remote?: boolean; notice?: string | null }): Promise<void> {
    const room = this.room;
    if (!room || room.closing) return;
    room.closing = true;
    this.room = null;
    void this.endMovedCallOnceFollowed(room, true);
    for (const member of room.members.values()) member.subscription?.dispose();
    room.sfu.close();
    if (!remote) {
      const left = this.leaving.then(() => this.options.backend.leave(room.roomId, null).catch(() => undefined));
      this.leaving = left;
      await left;
    }
    this.host.releaseIfIdle();
    this.host.publish();
    if (notice) this.host.notify(notice);
  }

  // ---- the roster --------------------------------------------------------------

  /** Reloads the open room's people; answers the user's own row. */
  async refreshRoster(room: Room | null = this.room): Promise<ParticipantRow | null> {
    if (!room || !room.published) return null;
    let rows: ParticipantRow[];
    try {
      rows = await this.options.backend.roster(room.roomId);
    } catch {
      return null;
    }
    if (this.room !== room) return null;
    let own: ParticipantRow | null = null;
    for (const row of rows) {
      if (row.userId === this.host.userId) own = row;
      else this.applyMember(room, row);
    }
    void this.endMovedCallOnceFollowed(room);
    this.syncSubscriptions(room);
    this.host.publish();
    return own;
  }

  private async onParticipant(row: ParticipantRow): Promise<void> {
    if (this.disposed) return;
    const room = this.room;
    if (row.userId === this.host.userId) {
      logInvitation(row.roomId, `own row ${row.status}${row.autoJoin ? " (follows the call)" : ""} received`);
      if (room?.roomId === row.roomId) {
        if (row.status === "left" || row.status === "declined") {
          await this.leave({ remote: true, notice: "users.videoCallEnded" });
        }
      } else if (row.status === "invited") {
        await this.onInvited(row);
      } else {
        this.dropInvitation(row.roomId);
      }
      return;
    }
    if (room?.roomId !== row.roomId) return;
    this.applyMember(room, row);
    this.syncSubscriptions(room);
    this.host.publish();
    await this.endMovedCallOnceFollowed(room);
  }

  private applyMember(room: Room, row: ParticipantRow): void {
    const known = room.members.get(row.userId);
    if (row.status === "left" || row.status === "declined") {
      if (!known) return;
      known.subscription?.dispose();
      room.members.delete(row.userId);
      void room.sfu.drop(row.userId);
      if (row.status === "declined" && known.status === "invited" && !room.zoneKey) {
        this.host.notify("users.videoCallRejected");
      }
      return;
    }
    const member: Member = known ?? {
      peer: null,
      loadingPeer: null,
      status: row.status,
      sessionId: null,
      trackNames: [],
      sourceMids: {},
      subscription: null,
      subscriptionStatus: "idle",
      presenting: false,
      micEnabled: false,
    };
    member.status = row.status;
    member.sessionId = row.sfuSessionId;
    member.trackNames = row.tracks.map((track) => track.trackName);
    member.sourceMids = Object.fromEntries(
      row.tracks.flatMap((track) => (track.mid ? [[track.trackName, track.mid]] : [])),
    );
    member.presenting = row.presenting;
    member.micEnabled = row.micEnabled;
    room.members.set(row.userId, member);
    if (!member.peer && !member.loadingPeer) {
      member.loadingPeer = this.host.profile(row.userId).then(
        (peer) => {
          member.peer = peer;
          member.loadingPeer = null;
          this.host.publish();
        },
        () => void (member.loadingPeer = null),
      );
    }
  }

  private syncSubscriptions(room: Room): void {
    if (!room.published || this.room !== room) return;
    for (const [userId, member] of room.members) {
      if (member.status !== "joined") continue;
      member.subscription ??= new MemberSubscription({
        subscribe: (names, mids) => room.sfu.subscribe(userId, names, mids),
        drop: () => room.sfu.drop(userId),
        onStatus: (status) => {
          member.subscriptionStatus = status;
          this.host.publish();
        },
        onFailed: () => this.host.notify("users.videoCallConnectionFailed"),
        retryDelaysMs: this.options.retryDelaysMs,
      });
      member.subscription.sync({
        sessionId: member.sessionId,
        trackNames: member.trackNames,
        sourceMids: member.sourceMids,
      });
    }
  }

  /** Changes that may have come with no event: the invitations, the open room and its people are read again. */
  private async catchUp(): Promise<void> {
    await Promise.all([this.catchUpInvitations(), this.catchUpRoom()]);
  }

  // Invitations that came meanwhile ring; those withdrawn meanwhile stop ringing.
  private async catchUpInvitations(): Promise<void> {
    const known = [...this.invitations.keys()];
    const rows = await this.options.backend.invitations().catch((failure) => {
      console.warn("Group call: the open invitations could not be read", failure);
      return null;
    });
    if (!rows || this.disposed) return;
    console.info(`Group call: ${rows.length} open invitation(s) read again`);
    const open = new Set(rows.map((row) => row.roomId));
    for (const roomId of known) if (!open.has(roomId)) this.dropInvitation(roomId);
    await Promise.all(rows.filter((row) => row.roomId !== this.room?.roomId).map((row) => this.onInvited(row)));
  }

  private async catchUpRoom(): Promise<void> {
    const room = this.room;
    if (!room || this.disposed) return;
    const record = await this.options.backend.room(room.roomId).catch(() => null);
    if (this.room !== room) return;
    if (record) this.onRoomChange(record);
    const own = await this.refreshRoster(room);
    if (this.room === room && own && own.status !== "joined") {
      await this.leave({ remote: true, notice: "users.videoCallEnded" });
    }
  }

  private onRoomChange(record: GroupRoomRecord): void {
    if (record.status !== "ended") return;
    if (this.room?.roomId === record.id) void this.leave({ remote: true, notice: "users.videoCallEnded" });
    else this.dropInvitation(record.id);
  }

  // ---- invitations ---------------------------------------------------------------

  private async onInvited(row: ParticipantRow): Promise<void> {
    if (this.invitations.has(row.roomId)) return logInvitation(row.roomId, "already ringing");
    // The direct call with the inviter is taken as moving as soon as the row is seen: its end may come
    // before the room is read, and must then neither show a notice nor let the office floor take the user.
    const open = row.autoJoin ? this.host.openDirectCall() : null;
    const moving = open && open.peer.id === row.invitedBy ? open.callId : null;
    if (moving) this.beginSwitch(moving);
    try {
      const { record, stale } = await this.readRoomUnderOneGeneration(row.roomId);
      if (this.disposed) return logInvitation(row.roomId, "dropped: the calls were closed meanwhile");
      if (!record) return logInvitation(row.roomId, "dropped: the room could not be read");
      if (record.status !== "active") return logInvitation(row.roomId, "dropped: the room has ended");
      const fromOpenCall =
        record.fromCallId !== null && (record.fromCallId === moving || this.host.isOpenDirectCall(record.fromCallId));
      // The user acted meanwhile: the room is not followed on the user's behalf, its invitation rings instead.
      if (row.autoJoin && fromOpenCall && !stale) {
        logInvitation(row.roomId, "following the call into the room");
        return await this.followMovedCall(record, moving === null);
      }
    } finally {
      if (moving) this.endSwitch();
    }
    if (!row.invitedBy) return logInvitation(row.roomId, "dropped: nobody invited");
    const inviter = await this.host.profile(row.invitedBy).catch(() => null);
    if (!inviter) return logInvitation(row.roomId, "dropped: the inviter's profile could not be read");
    if (this.invitations.has(row.roomId)) return logInvitation(row.roomId, "already ringing");
    if (this.disposed) return logInvitation(row.roomId, "dropped: the calls were closed meanwhile");
    const timer = setTimeout(() => void this.decline(row.roomId), this.options.ringMs ?? 45_000);
    this.invitations.set(row.roomId, { roomId: row.roomId, inviter, timer });
    logInvitation(row.roomId, "ringing");
    this.host.publish();
  }

  /**
   * Reads an invited room, again whenever an action of the user (a call started or ended, a zone call
   * joined from the floor) came during the read: the invitation still counts, read under the newest action.
   */
  private async readRoomUnderOneGeneration(
    roomId: string,
  ): Promise<{ record: GroupRoomRecord | null; stale: boolean }> {
    for (let stale = false; ; stale = true) {
      const generation = this.host.generation();
      const record = await this.readRoomWithRetries(roomId);
      if (generation === this.host.generation() || this.disposed) return { record, stale };
    }
  }

  /**
   * Reads an invited room, again while the read fails or finds no room: an invitation can arrive a moment
   * before the transaction that made it shows to the reads, and the room is not there yet. After about
   * 1.2 s the invitation is given up (the room is not the user's: the invitation was withdrawn meanwhile).
   */
  private async readRoomWithRetries(roomId: string): Promise<GroupRoomRecord | null> {
    for (const delayMs of ROOM_READ_RETRY_MS) {
      let found: GroupRoomRecord | null = null;
      let failure: unknown = null;
      try {
        found = await this.options.backend.room(roomId);
      } catch (error) {
        failure = error;
      }
      if (found) return found;
      if (delayMs === null || this.disposed) {
        if (failure) console.warn("Group call: the invited room could not be read", failure);
        return null;
      }
      await new Promise((resolve) => setTimeout(resolve, delayMs));
    }
    return null;
  }

  private beginSwitch(callId: string): void {
    this.host.markMoved(callId);
    this.pendingOperations += 1;
    this.switching = true;
    this.host.publish();
  }

  private endSwitch(): void {
    this.pendingOperations -= 1;
    this.switching = false;
    this.host.publish();
  }

  // The user's direct call grew into this room: the user follows it there at once.
  private async followMovedCall(record: GroupRoomRecord, switchHere: boolean): Promise<void> {
    if (switchHere && record.fromCallId) this.beginSwitch(record.fromCallId);
    try {
      const joined = await this.options.backend.respond(record.id, "join");
      if (!joined.ok) return this.host.notify(noticeOf(joined.code));
      await this.join(joined.room);
    } catch {
      this.host.notify("users.videoCallFailed");
    } finally {
      if (switchHere) this.endSwitch();
    }
  }

  private dropInvitation(roomId: string): boolean {
    const invitation = this.invitations.get(roomId);
    if (!invitation) return false;
    clearTimeout(invitation.timer);
    this.invitations.delete(roomId);
    this.host.publish();
    return true;
  }

  async accept(roomId: string): Promise<void> {
    this.host.advanceGeneration();
    if (!this.dropInvitation(roomId)) return;
    this.pendingOperations += 1;
    this.host.publish();
    try {
      await this.host.endDirectCalls();
      if (this.room && this.room.roomId !== roomId) await this.leave({ notice: null });
      const joined = await this.options.backend
        .respond(roomId, "join")
        .catch((): RoomResult => ({ ok: false, code: "failed" }));
      if (!joined.ok) return this.host.notify(noticeOf(joined.code));
      await this.join(joined.room);
    } finally {
      this.pendingOperations -= 1;
      this.host.publish();
    }
  }

  async decline(roomId: string): Promise<void> {
    if (!this.dropInvitation(roomId)) return;
    await this.options.backend.respond(roomId, "decline").catch(() => undefined);
  }

  /** Ends one group record: withdraws an invitation, declines one, or leaves the room. */
  async end(callId: string): Promise<boolean> {
    if (callId.startsWith("invite:")) {
      await this.decline(callId.slice("invite:".length));
      return true;
    }
    if (!callId.startsWith("group:")) return false;
    const [, roomId, userId] = callId.split(":");
    const room = this.room;
    if (!room || room.roomId !== roomId) return true;
    if (room.members.get(userId)?.status === "invited") {
      await this.options.backend.leave(roomId, userId).catch(() => undefined);
    } else {
      await this.leave({ notice: "users.videoCallEnded" });
    }
    return true;
  }

  firstInvitation(): string | null {
    return this.invitations.keys().next().value ?? null;
  }

  // ---- microphone, camera, screen -----------------------------------------------

  announceMic(): void {
    const room = this.room;
    if (!room?.published) return;
    const enabled = this.host.micAnnounced();
    if (room.announcedMic === enabled) return;
    room.announcedMic = enabled;
    room.micChain = room.micChain.then(() =>
      this.room === room ? this.options.backend.setMic(room.roomId, enabled).catch(() => undefined) : undefined,
    );
  }

  setPresenting(presenting: boolean): void {
    const room = this.room;
    if (!room) return;
    room.presentingChain = room.presentingChain.then(() =>
      this.room === room
        ? this.options.backend.setPresenting(room.roomId, presenting).catch(() => undefined)
        : undefined,
    );
  }

  leaveOnExit(): void {
    if (this.room) this.options.leaveOnExit?.(this.room.roomId);
  }

  async dispose(): Promise<void> {
    if (this.disposed) return;
    for (const roomId of [...this.invitations.keys()]) this.dropInvitation(roomId);
    await this.leave({ notice: null });
    this.disposed = true;
    this.unsubscribe?.();
    this.unsubscribe = null;
  }
}
