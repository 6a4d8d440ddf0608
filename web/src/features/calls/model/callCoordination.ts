// What the window's calls and the office rooms share: the room call state a
// room publishes for the call panels, whether a direct or group call is on,
// the two "end the other kind of call" actions, and one serial runner so that
// a switch between a room call and a direct call never overlaps another.
import type { CallState } from "./callsController";
import type { PresentationQuality } from "./callQuality";
import { EMPTY_STAGE, type PresentationStage } from "./presentationStage";

export type PresentationRole = "presenter" | "viewer";

export interface PresentationParticipant {
  userId: string;
  handRaised: boolean;
  speaking: boolean;
}

/** The presentation fields every call view reads, filled by a room or left at their defaults. */
export interface PresentationFields {
  presentationRole: PresentationRole | null;
  presentationPresenterSeated: boolean;
  presentationStage: PresentationStage;
  presentationImageUrl: string | null;
  presentationStageBusy: boolean;
  presentationParticipants: readonly PresentationParticipant[];
  presentationSpeakerId: string | null;
  presentationBusy: boolean;
  /** Answers whether the stage was saved. */
  savePresentationWaiting(message: string, image: File | null, removeImage: boolean): Promise<boolean>;
  startPresentation(ownerDocument?: Document): void;
  stopPresentation(): void;
  setPresentationHand(raised: boolean): void;
  setPresentationSpeaker(userId: string | null): void;
}

const nothing = () => undefined;
export const PRESENTATION_DEFAULTS: PresentationFields = {
  presentationRole: null,
  presentationPresenterSeated: false,
  presentationStage: EMPTY_STAGE,
  presentationImageUrl: null,
  presentationStageBusy: false,
  presentationParticipants: [],
  presentationSpeakerId: null,
  presentationBusy: false,
  savePresentationWaiting: async () => false,
  startPresentation: nothing,
  stopPresentation: nothing,
  setPresentationHand: nothing,
  setPresentationSpeaker: nothing,
};

/** The fields of a room's zone call that override the calls context's. */
export type RoomCallRecordFields = Pick<
  CallState,
  | "zoneCallActive"
  | "phase"
  | "connectionActivity"
  | "connection"
  | "callId"
  | "localStream"
  | "cameraStream"
  | "screenStream"
  | "micEnabled"
  | "cameraEnabled"
  | "screenSharing"
  | "presentationQuality"
  | "proximity"
>;

/** What a room publishes into the call panels for its zone call and presentation. */
export interface RoomCallState extends RoomCallRecordFields, PresentationFields {
  /** One complete record per other participant of the zone call, with `proximity` true. */
  calls: CallState[];
  endCall(): void;
  setMicEnabled(enabled: boolean): void;
  setCameraEnabled(enabled: boolean): void;
  setScreenSharing(enabled: boolean, ownerDocument?: Document): void;
  setVideoQuality(quality: "low" | "high"): void;
  setPresentationQuality(preset: PresentationQuality): void;
}

type Listener = () => void;
type Action = () => Promise<void> | void;

export class CallCoordination {
  private roomState: RoomCallState | null = null;
  private direct = false;
  private endDirectAction: Action = nothing;
  private endRoomAction: Action = nothing;
  private chain: Promise<unknown> = Promise.resolve();
  private readonly listeners = new Set<Listener>();

  get value(): RoomCallState | null {
    return this.roomState;
  }

  get directActive(): boolean {
    return this.direct;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }

  publish(state: RoomCallState | null): void {
    if (this.roomState === state) return;
    this.roomState = state;
    this.changed();
  }

  setDirectActive(active: boolean): void {
    if (this.direct === active) return;
    this.direct = active;
    this.changed();
  }

  endDirect(): Promise<void> {
    return Promise.resolve(this.endDirectAction());
  }

  endRoom(): Promise<void> {
    return Promise.resolve(this.endRoomAction());
  }

  /** Registers the direct calls' end; the remover unregisters only this same function. */
  registerEndDirect(action: Action): () => void {
    this.endDirectAction = action;
    return () => {
      if (this.endDirectAction === action) this.endDirectAction = nothing;
    };
  }

  registerEndRoom(action: Action): () => void {
    this.endRoomAction = action;
    return () => {
      if (this.endRoomAction === action) this.endRoomAction = nothing;
    };
  }

  /** Runs `work` once every earlier transition has settled; a failure does not stop the chain. */
  transition<T>(work: () => Promise<T> | T): Promise<T> {
    const next = this.chain.then(work);
    this.chain = next.catch(() => undefined);
    return next;
  }
}

/**
 * The calls context as the views see it: while no direct or group call is on,
 * a room's published zone call and presentation take the place of its fields.
 */
export function mergeRoomCall<Value extends CallState & { calls: CallState[] } & PresentationFields>(
  value: Value,
  room: RoomCallState | null,
  isActive: (call: CallState) => boolean,
): Value {
  if (!room) return value;
  if (isActive(value) || value.calls.some(isActive)) return value;
  return { ...value, ...room };
}
