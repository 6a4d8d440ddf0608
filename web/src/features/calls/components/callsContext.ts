import { createContext, useContext } from "react";
import { IDLE_CALL, type CallPeer, type CallState } from "../model/callsController";
import type { PresentationQuality } from "../model/callQuality";
import type { MemberEntry } from "./AddPersonMenu";

export interface CallsContextValue extends CallState {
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

export function useCallState(): CallsContextValue {
  return useContext(CallsContext);
}
