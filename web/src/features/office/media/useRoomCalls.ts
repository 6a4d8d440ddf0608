// A room's calls as the office runtime holds them: the zone the user sits in
// with its presentation, the room media of that zone, the presentation
// actions, and the bridge that shows and drives all of it in the call panels.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import {
  IDLE_CALL,
  useCallCoordination,
  type CallState,
  type PresentationStage,
  type RoomCallState,
} from "@/features/calls";
import { parseOfficeItems, type OfficeItem } from "../model/officeItems";
import type { RoomParticipant } from "../runtime/officeTypes";
import { effectiveStarted, roomZone, type RoomZone } from "../presentation/roomZone";
import {
  usePresentationParticipation,
  usePresentationStage,
  type Participation,
} from "../presentation/usePresentation";
import { PresentationActions } from "../presentation/presentationActions";
import { clearedForJoin } from "./joinGate";
import { useRoomMedia, type RoomMediaView } from "./useRoomMedia";
import { useJoinNotifications, useTableCallInvitation } from "./tableCalls";

export interface RoomCallZone extends RoomZone {
  participation: Participation;
  stage: PresentationStage;
  imageUrl: string | null;
  busy: boolean;
  save: (stage: PresentationStage, image?: File | null) => Promise<boolean>;
}

export interface RoomCalls {
  media: RoomMediaView;
  roomCall: RoomCallZone;
  /** A direct call, or the room media, is on or joining. */
  inCall: boolean;
}

export interface RoomCallsInput {
  accountId: string;
  userId: string;
  sessionId: string | null;
  participants: readonly RoomParticipant[];
  /** The occupied room's "furniture" document. */
  furniture: unknown;
}

/** The others in the user's call zone, one call record each for the panels. */
export function zoneCallRecords(
  participants: readonly RoomParticipant[],
  own: { sessionId: string | null; userId: string; zoneId: string | null },
  media: Pick<RoomMediaView, "remote" | "remoteScreens">,
): CallState[] {
  return participants
    .filter(
      (row) =>
        row.session_id !== own.sessionId &&
        row.user_id !== own.userId &&
        row.in_call &&
        (row.call_zone ?? null) === own.zoneId,
    )
    .map((row) => ({
      ...IDLE_CALL,
      phase: "connected",
      connection: "connected",
      proximity: true,
      callId: row.media_id ?? row.session_id,
      peer: { id: row.user_id, name: row.name, avatar: null, email: "" },
      remoteStream: row.camera_enabled ? (media.remote.get(row.user_id) ?? null) : null,
      remoteScreenStream: media.remoteScreens.get(row.user_id) ?? null,
      peerMicEnabled: row.mic_enabled === true,
      peerPresenting: row.screen_sharing === true,
    }));
}

export function useRoomCalls({ accountId, userId, sessionId, participants, furniture }: RoomCallsInput): RoomCalls {
  const coordination = useCallCoordination();
  const items = useMemo<OfficeItem[] | null>(() => parseOfficeItems(furniture), [furniture]);
  const zone = useMemo(() => roomZone(items, participants, userId), [items, participants, userId]);
  const participation = usePresentationParticipation(accountId, zone.zoneKey);
  const stageHook = usePresentationStage(accountId, zone.zoneKey, userId);
  const started = zone.zoneKey !== null && effectiveStarted(stageHook.stage, zone.presenterId);
  const stage: PresentationStage = { ...stageHook.stage, started };
  const maySpeak = started && (zone.role === "presenter" || participation.speakerId === userId);
  const presentation = useMemo(
    () => (zone.role ? { started, presenterId: zone.presenterId, speakerId: participation.speakerId } : null),
    [zone.role, started, zone.presenterId, participation.speakerId],
  );
  const media = useRoomMedia(userId, {
    sessionId,
    participants,
    zoneId: zone.zoneId,
    role: zone.role,
    maySpeak,
    presentation,
    beforeJoin: (origin) => clearedForJoin(origin, coordination),
  });

  // ---- presentation actions, reading the newest state of the room at every step ----
  const latest = useRef({ sessionId, zoneKey: zone.zoneKey, role: zone.role, stage, stageHook, media });
  latest.current = { sessionId, zoneKey: zone.zoneKey, role: zone.role, stage, stageHook, media };
  const [startRevision, setStartRevision] = useState(0);
  const actions = useMemo(
    () =>
      new PresentationActions({
        now: () => {
          const { sessionId: session, zoneKey, role, stage: current, stageHook: hook } = latest.current;
          return { sessionId: session, zoneKey, role, stage: current, stageBusy: hook.busy };
        },
        media: () => latest.current.media.controller,
        save: (next, image) => latest.current.stageHook.save(next, image),
        changed: () => setStartRevision((revision) => revision + 1),
      }),
    [],
  );
  const stopStage = useCallback(() => actions.stopStage(), [actions]);

  // A presenter whose screen sharing ends, for any reason, ends the presentation.
  const wasSharing = useRef(false);
  useEffect(() => {
    if (wasSharing.current && !media.screenSharing && zone.role === "presenter") void stopStage();
    wasSharing.current = media.screenSharing;
  }, [media.screenSharing, zone.role, stopStage]);

  // ---- the bridge into the call panels ------------------------------------------------------
  const directActive = useDirectActive();
  const publishing = !directActive && (media.active || media.busy || zone.role !== null);
  const calls = useMemo(
    () => zoneCallRecords(participants, { sessionId, userId, zoneId: zone.zoneId }, media),
    [participants, sessionId, userId, zone.zoneId, media.remote, media.remoteScreens],
  );
  const published = useMemo<RoomCallState | null>(() => {
    if (!publishing) return null;
    return {
      zoneCallActive: media.active || media.busy,
      phase: media.active ? "connected" : media.busy ? "connecting" : "idle",
      connectionActivity: media.busy ? "connecting" : null,
      connection: media.active ? "connected" : "new",
      proximity: true,
      callId: sessionId,
      localStream: media.local,
      cameraStream: media.camera ? media.local : null,
      screenStream: media.localScreen,
      micEnabled: media.mic,
      cameraEnabled: media.camera,
      screenSharing: media.screenSharing,
      presentationQuality: media.quality,
      presentationRole: zone.role,
      calls,
      presentationPresenterSeated: zone.presenterId !== null,
      presentationStage: stage,
      presentationImageUrl: stageHook.imageUrl,
      presentationStageBusy: stageHook.busy || media.busy || actions.startRunning,
      presentationParticipants: participation.participants,
      presentationSpeakerId: participation.speakerId,
      presentationBusy: participation.busy,
      endCall: () => void actions.endCall(),
      setMicEnabled: () => void media.toggleMic(),
      setCameraEnabled: () => void media.toggleCamera(),
      setScreenSharing: (enabled, ownerDocument) => {
        if (enabled !== media.screenSharing) void media.toggleScreen(ownerDocument);
      },
      setVideoQuality: (quality) => void media.setVideoQuality(quality),
      setPresentationQuality: (preset) => void media.setPresentationQuality(preset),
      savePresentationWaiting: (message, image, removeImage) =>
        actions.savePresentationWaiting(message, image, removeImage),
      startPresentation: (ownerDocument) => void actions.startPresentation(ownerDocument),
      stopPresentation: () => void actions.stopPresentation(),
      setPresentationHand: (raised) => void participation.setHandRaised(raised),
      setPresentationSpeaker: (speaker) => void participation.setSpeaker(speaker),
    };
    // The record changes with what it shows; the actions read the newest state through refs.
  }, [
    publishing,
    media.active,
    media.busy,
    media.local,
    media.camera,
    media.localScreen,
    media.mic,
    media.screenSharing,
    media.quality,
    sessionId,
    zone.role,
    zone.presenterId,
    calls,
    stage.started,
    stage.message,
    stage.imagePath,
    stageHook.imageUrl,
    stageHook.busy,
    participation.participants,
    participation.speakerId,
    participation.busy,
    startRevision,
  ]);
  useEffect(() => coordination.publish(published), [coordination, published]);
  useEffect(() => () => coordination.publish(null), [coordination]);
  useEffect(
    () =>
      coordination.registerEndRoom(async () => {
        latest.current.media.leaveForSwitch();
        await stopStage();
      }),
    [coordination, stopStage],
  );

  // ---- automatic and invited joins ----------------------------------------------------------
  const ownRow = participants.find((row) => row.session_id === sessionId && row.user_id === userId) ?? null;
  const arcadeKey =
    zone.zoneType === "arcade" && ownRow?.zone_id === zone.zoneId && ownRow?.seat_id
      ? `${sessionId}|${zone.zoneId}`
      : null;
  const joinedArcade = useRef<string | null>(null);
  useEffect(() => {
    if (!arcadeKey || joinedArcade.current === arcadeKey) return;
    joinedArcade.current = arcadeKey;
    latest.current.media
      .join(false, "arcade")
      .catch((failure: unknown) => console.warn("Arcade automatic call:", failure));
  }, [arcadeKey]);
  // Standing up leaves the zone, and with it the call (the room media leaves on a zone change).
  useEffect(() => {
    if (arcadeKey === null) joinedArcade.current = null;
  }, [arcadeKey]);

  useTableCallInvitation({
    sessionId,
    userId,
    zoneId: zone.zoneType === "arcade" ? null : zone.zoneId,
    participants,
    blocked: media.active || media.busy || directActive || zone.role !== null,
    join: () => void latest.current.media.join(false, "table"),
  });
  useJoinNotifications({ sessionId, userId, zoneId: zone.zoneId, participants });

  return {
    media,
    roomCall: {
      ...zone,
      participation,
      stage,
      imageUrl: stageHook.imageUrl,
      busy: stageHook.busy,
      save: stageHook.save,
    },
    inCall: directActive || media.active || media.busy,
  };
}

/** Whether a direct or group call is on, as the calls provider reports it. */
export function useDirectActive(): boolean {
  const coordination = useCallCoordination();
  const subscribe = useCallback((listener: () => void) => coordination.subscribe(listener), [coordination]);
  return useSyncExternalStore(subscribe, () => coordination.directActive);
}
