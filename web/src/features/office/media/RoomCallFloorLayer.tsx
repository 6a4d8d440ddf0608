// The zone call over the live floor: the call's controls in the dock and,
// while in the call or joining it, a strip of the participants' cameras.
import { Mic, MicOff, MonitorUp, MonitorX, PhoneOff, Video, VideoOff } from "lucide-react";
import { UserAvatarImage } from "@/features/avatars";
import { NativeVideoPreview, ToolbarToggle, type NativeMediaStream } from "@/features/calls";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import type { FloorLayerProps } from "../floor/floorLayers";
import type { RoomParticipant } from "../runtime/officeTypes";
import { shownVideo } from "./floorCallFaces";
import type { RoomMediaView } from "./useRoomMedia";

export interface RoomCallPerson {
  id: string;
  name: string;
  avatar: string | null;
}

export interface RoomCallParticipant {
  person: RoomCallPerson;
  self: boolean;
  stream: NativeMediaStream | null;
  micEnabled: boolean;
  connecting: boolean;
}

/**
 * The people of the user's zone call: the user, and everyone else in the
 * call of that zone; their camera stream while the camera is on.
 */
export function roomCallParticipants(
  people: readonly RoomCallPerson[],
  selfId: string,
  rows: readonly RoomParticipant[],
  zoneId: string | null,
  media: Pick<RoomMediaView, "local" | "remote" | "camera" | "mic" | "active" | "busy">,
): RoomCallParticipant[] {
  return people.flatMap((person): RoomCallParticipant[] => {
    if (person.id === selfId) {
      return [
        {
          person,
          self: true,
          stream: media.camera ? media.local : null,
          micEnabled: media.active ? media.mic : false,
          connecting: media.busy,
        },
      ];
    }
    const row = rows.find((candidate) => candidate.user_id === person.id);
    if (!row?.in_call || (row.call_zone ?? null) !== zoneId) return [];
    return [
      {
        person,
        self: false,
        stream: row.camera_enabled ? (media.remote.get(person.id) ?? null) : null,
        micEnabled: row.mic_enabled === true,
        connecting: false,
      },
    ];
  });
}

export function RoomCameraTile({ participant }: { participant: RoomCallParticipant }) {
  const t = useTranslate();
  const { person, self, stream, micEnabled, connecting } = participant;
  const video = shownVideo(stream);
  return (
    <article
      aria-label={t("roomCall.cameraOf", { name: person.name })}
      className="flex w-36 flex-col overflow-hidden rounded-lg bg-neutral-900 text-white shadow"
    >
      <div className="relative flex h-24 items-center justify-center">
        {video ? (
          <NativeVideoPreview
            track={video}
            label={t("roomCall.cameraOf", { name: person.name })}
            className={`h-full w-full object-cover ${self ? "-scale-x-100" : ""}`}
          />
        ) : (
          <div className="flex flex-col items-center gap-1 text-xs">
            <div className="size-10 overflow-hidden rounded-full">
              <UserAvatarImage avatar={person.avatar} name={person.name} />
            </div>
            {self && connecting ? (
              <span>{t("roomCall.connecting")}</span>
            ) : (
              <span>
                <VideoOff className="inline size-3" aria-hidden /> {t("roomCall.cameraOff")}
              </span>
            )}
          </div>
        )}
      </div>
      <p className="flex items-center gap-1 truncate px-2 py-1 text-xs">
        {!micEnabled ? <MicOff className="size-3 shrink-0" aria-label={t("roomCall.micOff")} /> : null}
        <span className="truncate">
          {person.name}
          {self ? ` · ${t("roomCall.you")}` : ""}
        </span>
      </p>
    </article>
  );
}

export function RoomCallDockControls({ media }: { media: RoomMediaView }) {
  const t = useTranslate();
  if (!media.supported) return null;
  if (!media.active) {
    return (
      <Button
        size="sm"
        disabled={media.busy || !media.joinAvailable}
        onClick={() => void media.join(false).catch(() => undefined)}
      >
        {t("roomCall.joinTable")}
      </Button>
    );
  }
  return (
    <div role="group" aria-label={t("roomCall.zoneControls")} className="flex items-center gap-2">
      <ToolbarToggle
        on={media.mic}
        disabled={media.micLocked}
        titles={["users.videoCallMicOff", "users.videoCallMicOn"]}
        icons={[<Mic key="on" aria-hidden />, <MicOff key="off" aria-hidden />]}
        onToggle={() => void media.toggleMic()}
      />
      <ToolbarToggle
        on={media.camera}
        disabled={media.cameraLocked}
        titles={["users.videoCallCameraOff", "users.videoCallCameraOn"]}
        icons={[<Video key="on" aria-hidden />, <VideoOff key="off" aria-hidden />]}
        onToggle={() => void media.toggleCamera()}
      />
      <ToolbarToggle
        on={media.screenSharing}
        disabled={media.screenLocked}
        titles={["users.videoCallStopShare", "users.videoCallShareScreen"]}
        icons={[<MonitorX key="on" aria-hidden />, <MonitorUp key="off" aria-hidden />]}
        onToggle={(owner) => void media.toggleScreen(owner)}
      />
      <Button size="sm" variant="destructive" onClick={() => media.leave()}>
        <PhoneOff aria-hidden /> {t("roomCall.leaveCall")}
      </Button>
    </div>
  );
}

/** The zone call's dock and camera strip over the live floor of the occupied room. */
export function RoomCallFloorLayer({ runtime }: FloorLayerProps) {
  const t = useTranslate();
  const { media, collaboration } = runtime;
  const inRoom = collaboration.occupiedRoomId !== null && collaboration.occupiedRoomId === runtime.room?.id;
  if (runtime.editing || !inRoom || !media.supported) return null;
  const rows = collaboration.activeSnapshot?.participants ?? [];
  const self = { id: runtime.userId, name: runtime.profile?.full_name?.trim() || t("roomCall.you"), avatar: null };
  const people = [
    self,
    ...rows
      .filter((row) => row.user_id !== runtime.userId)
      .map((row) => ({ id: row.user_id, name: row.name, avatar: null })),
  ];
  const inCall = media.active || media.busy;
  const participants = inCall ? roomCallParticipants(people, runtime.userId, rows, runtime.roomCall.zoneId, media) : [];
  return (
    <div
      className="absolute bottom-4 left-4 z-20 flex flex-col items-start gap-2"
      onClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {participants.length > 0 ? (
        <section aria-label={t("roomCall.mapCall")}>
          <div role="list" aria-label={t("roomCall.participantCameras")} className="flex gap-2">
            {participants.map((participant) => (
              <div role="listitem" key={participant.person.id}>
                <RoomCameraTile participant={participant} />
              </div>
            ))}
          </div>
        </section>
      ) : null}
      {media.error ? (
        <p role="alert" className="rounded bg-white/95 px-2 py-1 text-xs text-red-700 shadow">
          {media.error}
        </p>
      ) : null}
      <div className="rounded-full bg-white/95 px-2 py-1 shadow">
        <RoomCallDockControls media={media} />
      </div>
    </div>
  );
}
