// The automatic call of the zone the user sits at, as one action: the place
// in the zone's call is taken through the backend (which checks the seat and
// the zone's capacity), then the room media joins that zone audio only.
// Giving the place up leaves the media it started; media that ends by itself
// (the user left the call, or it failed) gives the place up and is not taken
// again until the user sits somewhere else.
import type { ZoneCallTarget } from "../model/zoneCalls";

export type ZoneRoom = { zoneKey: string; roomId: string };
export type ZoneJoinReply = { ok: true; room: { id: string } } | { ok: false; code: string };

export interface ZoneCallPlaceDeps {
  joinPlace(zoneKey: string, capacity: number | null): Promise<ZoneJoinReply>;
  leavePlace(roomId: string): void;
  /** Whether this computer can carry the call's media (the desktop application). */
  mediaSupported(): boolean;
  /** Whether the room media is on or joining. */
  mediaOn(): boolean;
  joinMedia(): Promise<void>;
  leaveMedia(): void;
  full(): void;
  changed(held: ZoneRoom | null): void;
  log(message: string, failure: unknown): void;
}

export class ZoneCallPlace {
  private held: ZoneRoom | null = null;
  private refused: string | null = null;
  private mediaStarted = false;
  /** The zone whose media this place started and saw on. */
  private startedFor: string | null = null;
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly deps: ZoneCallPlaceDeps) {}

  /** The zone the user belongs in now (null: none); steps run one after another. */
  want(target: ZoneCallTarget | null): Promise<void> {
    return this.queue(async () => {
      const key = target?.zoneKey ?? null;
      if (this.held?.zoneKey === key) return;
      this.release();
      if (!target) {
        this.refused = null;
        return;
      }
      if (this.refused === target.zoneKey) return;
      let reply: ZoneJoinReply;
      try {
        reply = await this.deps.joinPlace(target.zoneKey, target.capacity > 0 ? target.capacity : null);
      } catch (failure) {
        this.refused = target.zoneKey;
        this.deps.log("Joining the zone call failed", failure);
        return;
      }
      if (!reply?.ok) {
        this.refused = target.zoneKey;
        if (reply?.code === "full") this.deps.full();
        return;
      }
      this.held = { zoneKey: target.zoneKey, roomId: reply.room.id };
      this.deps.changed(this.held);
      // Media already on (a table invitation, an arcade) stays the user's own.
      if (!this.deps.mediaSupported() || this.deps.mediaOn()) return;
      this.mediaStarted = true;
      try {
        await this.deps.joinMedia();
      } catch (failure) {
        this.deps.log("Zone call media:", failure);
      }
      if (!this.deps.mediaOn()) this.giveUp();
      else this.startedFor = target.zoneKey;
    });
  }

  /** The room media is no longer on or joining: when it was this place's, the place goes too. */
  mediaEnded(): Promise<void> {
    const zoneKey = this.startedFor;
    return this.queue(async () => {
      if (zoneKey !== null && this.held?.zoneKey === zoneKey && this.mediaStarted) this.giveUp();
    });
  }

  /** The floor goes: the place and its media are given up. */
  stop(): Promise<void> {
    return this.queue(async () => this.release());
  }

  /** The media did not stay on: no place without it, and no new try at this zone. */
  private giveUp() {
    if (!this.held) return;
    this.refused = this.held.zoneKey;
    this.mediaStarted = false;
    this.release();
  }

  private release() {
    const held = this.held;
    if (!held) return;
    this.held = null;
    this.startedFor = null;
    this.deps.leavePlace(held.roomId);
    if (this.mediaStarted) this.deps.leaveMedia();
    this.mediaStarted = false;
    this.deps.changed(null);
  }

  private queue(step: () => Promise<void>): Promise<void> {
    this.chain = this.chain.then(step, step);
    return this.chain;
  }
}
