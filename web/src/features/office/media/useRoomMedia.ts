// The room media of the office runtime over the native call engine, the SFU
// behind "office-room-media" and the call coordination's serial runner.
import { useEffect, useMemo, useState } from "react";
import {
  captureNativeScreenStream,
  captureNativeStream,
  roomMediaApi,
  sfuIceServers,
  SfuSession,
  useCallCoordination,
  type PresentationQuality,
} from "@/features/calls";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { RoomMedia, type CameraQuality, type RoomMediaOptions, type RoomMediaState } from "./roomMedia";

export interface RoomMediaView extends RoomMediaState {
  controller: RoomMedia;
  join(video?: boolean, origin?: string): Promise<void>;
  leave(): void;
  leaveForSwitch(): void;
  toggleMic(): Promise<void>;
  toggleCamera(): Promise<void>;
  toggleScreen(ownerDocument?: Document): Promise<void>;
  setVideoQuality(preset: CameraQuality): Promise<void>;
  setPresentationQuality(preset: PresentationQuality): Promise<void>;
  joinAvailable: boolean;
  micLocked: boolean;
  cameraLocked: boolean;
  screenLocked: boolean;
  supported: boolean;
  hasCamera: boolean;
}

export function useRoomMedia(userId: string, options: RoomMediaOptions): RoomMediaView {
  const coordination = useCallCoordination();
  const [state, setState] = useState<RoomMediaState | null>(null);
  const controller = useMemo(
    () =>
      new RoomMedia(
        {
          userId,
          supported: isDesktopApp(),
          capture: captureNativeStream,
          captureScreen: (constraints, ownerDocument, signal) =>
            captureNativeScreenStream({ video: constraints }, ownerDocument ?? document, signal),
          createApi: (sessionId, zoneId) =>
            roomMediaApi(sessionId, zoneId, async (session, attempt) => {
              await callOfficeRpc("office_media_connected", { p_session_id: session, p_attempt_id: attempt });
            }),
          // The room media sends its own "leave" once it is done with the session.
          createSfu: (roomId, api) =>
            new SfuSession(roomId, userId, { ...api, leave: async () => undefined }, sfuIceServers()),
          rpc: (name, args) => callOfficeRpc(name, args),
          transition: (work) => coordination.transition(work),
          text: (key) => translate(key),
          onChange: setState,
          log: (message, failure) => console.warn(message, failure),
        },
        options,
      ),
    // One controller per user and coordination; the options follow below.

    [userId, coordination],
  );
  useEffect(() => controller.update(options));
  useEffect(() => () => controller.leave(), [controller]);

  const current = state ?? controller.current;
  return {
    ...current,
    controller,
    join: (video, origin) => controller.join(video, origin),
    leave: () => controller.leave(),
    leaveForSwitch: () => controller.leaveForSwitch(),
    toggleMic: () => controller.toggleMic(),
    toggleCamera: () => controller.toggleCamera(),
    toggleScreen: (ownerDocument) => controller.toggleScreen(ownerDocument),
    setVideoQuality: (preset) => controller.setVideoQuality(preset),
    setPresentationQuality: (preset) => controller.setPresentationQuality(preset),
    joinAvailable: controller.joinAvailable,
    micLocked: controller.micLocked,
    cameraLocked: controller.viewerLocked,
    screenLocked: controller.viewerLocked,
    supported: isDesktopApp(),
    hasCamera: (current.local?.getVideoTracks().length ?? 0) > 0,
  };
}
