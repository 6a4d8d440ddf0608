import { createContext, useCallback, useContext, useMemo, useSyncExternalStore } from "react";
import {
  CallCoordination,
  mergeRoomCall,
  PRESENTATION_DEFAULTS,
  type PresentationFields,
} from "../model/callCoordination";
import { IDLE_CALL, isCallPhaseActive, type CallPeer, type CallState } from "../model/callsController";
import type { PresentationQuality } from "../model/callQuality";
import type { MemberEntry } from "./AddPersonMenu";

export interface CallsContextValue extends CallState, PresentationFields {
  calls: CallState[];
  /** Whether calls can be made in this window at all. */
  available: boolean;
  /** The signed-in user, and the people of the account present in the desktop application. */
  selfId: string | null;
  callCapable: ReadonlySet<string>;
  /** The account's members, the people a call may add. */
  accountMembers: readonly MemberEntry[];
  startCall(person: CallPeer, online: boolean, options?: { video?: boolean }): void;
  addPeople(userIds: string[]): void;
  acceptCall(): void;
  rejectCall(): void;
  endCall(callId?: string): void;
  setMicEnabled(enabled: boolean): void;
  setCameraEnabled(enabled: boolean): void;
  setScreenSharing(enabled: boolean, ownerDocument?: Document): void;
  setVideoQuality(quality: "low" | "high"): void;
  setPresentationQuality(preset: PresentationQuality): void;
}

const nothing = () => undefined;
export const BROWSER_VALUE: CallsContextValue = {
  ...IDLE_CALL,
  ...PRESENTATION_DEFAULTS,
  calls: [],
  available: false,
  selfId: null,
  callCapable: new Set(),
  accountMembers: [],
  startCall: nothing,
  addPeople: nothing,
  acceptCall: nothing,
  rejectCall: nothing,
  endCall: nothing,
  setMicEnabled: nothing,
  setCameraEnabled: nothing,
  setScreenSharing: nothing,
  setVideoQuality: nothing,
  setPresentationQuality: nothing,
};

export const CallsContext = createContext<CallsContextValue>(BROWSER_VALUE);

/** The coordination of one workspace; a page without a provider gets one of its own that nobody else sees. */
export const CoordinationContext = createContext<CallCoordination>(new CallCoordination());

export function useCallCoordination(): CallCoordination {
  return useContext(CoordinationContext);
}

const isActive = (call: CallState) => isCallPhaseActive(call.phase);

/** The calls context with the room call of the office merged over it while no direct or group call is on. */
export function useCallState(): CallsContextValue {
  const value = useContext(CallsContext);
  const coordination = useCallCoordination();
  const subscribe = useCallback((listener: () => void) => coordination.subscribe(listener), [coordination]);
  const room = useSyncExternalStore(subscribe, () => coordination.value);
  return useMemo(() => mergeRoomCall(value, room, isActive), [value, room]);
}
