import { Maximize2, Mic, MicOff, Minimize2, MonitorUp, MonitorX, Phone, PhoneOff, Video, VideoOff } from "lucide-react";
import { useEffect, useState, useSyncExternalStore, type PointerEvent } from "react";
import { createPortal } from "react-dom";
import { UserAvatarImage } from "@/features/avatars";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { CallWindowFailedAlert } from "./CallWindowFailedAlert";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/ui/kit/Dialog";
import { isCallPhaseActive, PHASE_KEYS, type CallState } from "../model/callsController";
import {
  ACTIVITY_ROW,
  compactWindowSize,
  dragCallWindow,
  EXPANDED,
  QUALITY_BAR,
  resizeCallWindow,
  TILE,
  tileSizeFor,
} from "../model/callWindow";
import { isDesktopApp } from "@/platform/shell/desktop";
import type { NativeMediaStream, NativeMediaTrack } from "../model/nativeMedia";
import {
  cancelScreenSelection,
  chooseScreenSource,
  currentScreenRequest,
  subscribeScreenRequest,
} from "../model/screenPicker";
import { AddPersonMenu } from "./AddPersonMenu";
import { NativeVideoPreview } from "./NativeVideoPreview";
import { roomCallViews, RoomCallViews } from "./RoomCallViews";
import { useMainWindowHidden } from "./useMainWindowHidden";
import { ToolbarToggle } from "./ToolbarToggle";
import { useCallState } from "./callsContext";
import { useCallWindow } from "./useCallWindow";

/** The shown video track of a stream, following its tracks as they come, go and end. */
function useShownVideo(stream: NativeMediaStream | null): NativeMediaTrack | null {
  const [, setRevision] = useState(0);
  useEffect(() => {
    if (!stream) return;
    const bump = () => setRevision((revision) => revision + 1);
    const tracks = stream.getTracks();
    stream.addEventListener("addtrack", bump);
    stream.addEventListener("removetrack", bump);
    for (const track of tracks) track.addEventListener("ended", bump);
    return () => {
      stream.removeEventListener("addtrack", bump);
      stream.removeEventListener("removetrack", bump);
      for (const track of tracks) track.removeEventListener("ended", bump);
    };
  });
  return stream?.getVideoTracks().find((track) => track.enabled && !track.muted && track.readyState === "live") ?? null;
}

function CallTile({
  stream,
  name,
  avatar,
  self,
  phase,
  unstable,
  micEnabled,
  showVideo,
  screen,
  size = TILE,
  onHangup,
}: {
  stream: NativeMediaStream | null;
  name: string;
  avatar: string | null;
  self: boolean;
  phase: CallState["phase"];
  unstable: boolean;
  micEnabled: boolean;
  showVideo: boolean;
  screen: boolean;
  size?: number;
  /** Ends this person's call alone (shown with more than two people). */
  onHangup?: () => void;
}) {
  const t = useTranslate();
  const video = useShownVideo(stream);
  const label = unstable ? "users.videoCallUnstable" : phase === "connected" ? null : PHASE_KEYS[phase];
  return (
    <div
      className="group relative flex flex-col items-center justify-center overflow-hidden rounded-lg bg-neutral-900 text-white"
      style={{ width: size, height: size }}
      data-testid={self ? "call-tile-self" : "call-tile-peer"}
      data-native-audio-tracks={
        stream
          ?.getAudioTracks()
          .map((track) => track.id)
          .join(" ") || undefined
      }
    >
      {video && showVideo ? (
        <NativeVideoPreview
          track={video}
          label={self ? t("users.videoCallSelf") : t("users.videoCallRemote", { name })}
          className={`h-full w-full ${screen ? "object-contain" : "object-cover"} ${self && !screen ? "-scale-x-100" : ""}`}
        />
      ) : (
        <>
          <UserAvatarImage avatar={avatar} name={name} />
          <span className="mt-2 max-w-full truncate px-2 text-xs">{name}</span>
        </>
      )}
      {video && showVideo ? (
        <span className="absolute bottom-1 left-1 rounded bg-black/60 px-1 text-xs">
          {self ? t("users.videoCallYou") : name}
        </span>
      ) : null}
      {!micEnabled ? (
        <span className="absolute right-1 top-1 rounded bg-black/60 p-0.5" aria-label={t("users.videoCallMicMuted")}>
          <MicOff className="size-3" aria-hidden />
        </span>
      ) : null}
      {label ? (
        <span role="status" className="absolute left-1 top-1 rounded bg-black/60 px-1 text-xs">
          {t(label)}
        </span>
      ) : null}
      {onHangup ? (
        <Button
          size="icon"
          variant="destructive"
          className="absolute right-1 top-1 size-6 opacity-0 focus:opacity-100 group-hover:opacity-100 [@media(hover:none)]:opacity-100"
          title={t("users.videoCallHangup")}
          aria-label={t("users.videoCallHangup")}
          onClick={onHangup}
        >
          <PhoneOff className="size-3" aria-hidden />
        </Button>
      ) : null}
    </div>
  );
}

/** Whether a press on the strip may drag its window: not on its controls. */
function dragsWindow(event: PointerEvent<HTMLElement>): boolean {
  return event.button === 0 && !(event.target as Element).closest("button, label, select, [role=listbox]");
}

/**
 * The call strip: a tile per person and the call's controls, in the call
 * cameras window for direct and group calls, else at the top of the page.
 */
function CallStrip({ roomWindow = false }: { roomWindow?: boolean }) {
  const t = useTranslate();
  const call = useCallState();
  const [expandedInPage, setExpandedInPage] = useState(false);
  const shown = call.calls.filter(
    (entry) =>
      ["calling", "connecting", "connected", "ending"].includes(entry.phase) ||
      (entry.phase === "failed" && entry.groupId !== null),
  );
  const direct = shown.filter((entry) => !entry.proximity);
  const people = Math.max(2, (direct.length > 0 ? direct.length : shown.length) + 1);
  const compact = compactWindowSize(people);
  const sharingInCall = call.screenSharing && direct.length > 0;
  const extra = (call.connectionActivity ? ACTIVITY_ROW : 0) + (sharingInCall ? QUALITY_BAR : 0);
  const wanted = { width: compact.width, height: compact.height + extra };
  // A call moving into a group keeps its window through the switch: a window opened again
  // outside the user's gesture may be refused.
  const switching = call.connectionActivity === "switching";
  const useWindow = isDesktopApp() && (direct.length > 0 || roomWindow || switching);
  const frame = useCallWindow(useWindow, wanted);
  const expanded = frame.size
    ? frame.size.width > wanted.width + 32 || frame.size.height > wanted.height + 32
    : expandedInPage;
  const area = frame.size ?? (expandedInPage ? { width: window.innerWidth, height: window.innerHeight } : null);
  const fitted = area ? tileSizeFor(area.width, area.height - extra, shown.length + 1) : TILE;
  const tile = frame.size || expandedInPage ? fitted : Math.min(fitted, TILE);
  const quality = direct.length > 0 && tile > TILE ? "high" : "low";
  const { setVideoQuality } = call;
  useEffect(() => setVideoQuality(quality), [quality, setVideoQuality]);

  if (shown.length === 0) return null;
  if (useWindow && frame.failed) {
    return <CallWindowFailedAlert edge="top" onRetry={() => frame.retry()} onHangUp={() => call.endCall()} />;
  }
  if (useWindow && !frame.host) return null;

  const first = shown[0];
  const many = shown.length + 1 > 2;
  const withPeer = shown.some(
    (entry) => entry.peer && !entry.proximity && (entry.phase === "connecting" || entry.phase === "connected"),
  );
  const toggleExpanded = () => {
    if (!frame.host) return setExpandedInPage((now) => !now);
    resizeCallWindow(expanded ? wanted : EXPANDED, true);
  };
  const expandTitle = t(expanded ? "users.videoCallRestore" : "users.videoCallExpand");
  const content = (
    <div
      className={`flex flex-col gap-2 rounded-xl bg-neutral-950/90 p-2 shadow-xl ${frame.host ? "h-full w-full" : ""}`}
      data-testid="call-strip"
      onPointerDown={(event) => frame.host && dragsWindow(event) && dragCallWindow()}
    >
      {call.connectionActivity ? (
        <p role="status" aria-live="polite" className="text-center text-xs text-white">
          {t(call.connectionActivity === "switching" ? "users.videoCallSwitching" : "users.videoCallConnecting")}
        </p>
      ) : null}
      <div className={`flex flex-wrap gap-2 ${frame.host || expanded ? "justify-center" : ""}`}>
        <CallTile
          stream={call.screenSharing ? call.screenStream : call.localStream}
          name={t("users.videoCallYou")}
          avatar={null}
          self
          phase={first.phase}
          unstable={shown.some((entry) => entry.unstable)}
          micEnabled={call.micEnabled}
          showVideo={call.cameraEnabled || call.screenSharing}
          screen={call.screenSharing}
          size={tile}
        />
        {shown.map((entry) => (
          <CallTile
            key={entry.callId}
            stream={entry.remoteStream}
            name={entry.peer?.name ?? ""}
            avatar={entry.peer?.avatar ?? null}
            self={false}
            phase={entry.phase}
            unstable={entry.unstable}
            micEnabled={entry.peerMicEnabled}
            showVideo
            screen={entry.peerPresenting}
            size={tile}
            onHangup={many ? () => call.endCall(entry.callId ?? undefined) : undefined}
          />
        ))}
      </div>
      <div role="group" aria-label={t("users.videoCallConnected")} className="flex justify-center gap-2">
        <ToolbarToggle
          on={call.micEnabled}
          titles={["users.videoCallMicOff", "users.videoCallMicOn"]}
          icons={[<Mic key="on" aria-hidden />, <MicOff key="off" aria-hidden />]}
          onToggle={() => call.setMicEnabled(!call.micEnabled)}
        />
        <ToolbarToggle
          on={call.cameraEnabled}
          titles={["users.videoCallCameraOff", "users.videoCallCameraOn"]}
          icons={[<Video key="on" aria-hidden />, <VideoOff key="off" aria-hidden />]}
          onToggle={() => call.setCameraEnabled(!call.cameraEnabled)}
        />
        <ToolbarToggle
          on={call.screenSharing}
          titles={["users.videoCallStopShare", "users.videoCallShareScreen"]}
          icons={[<MonitorX key="on" aria-hidden />, <MonitorUp key="off" aria-hidden />]}
          onToggle={(owner) => call.setScreenSharing(!call.screenSharing, owner)}
        />
        {withPeer ? (
          <AddPersonMenu
            selfId={call.selfId}
            members={call.accountMembers}
            inCall={shown.flatMap((entry) => (entry.peer ? [entry.peer.id] : []))}
            capable={call.callCapable}
            container={frame.host}
            onAdd={(userId) => call.addPeople([userId])}
          />
        ) : null}
        <Button
          size="icon"
          variant="destructive"
          title={t("users.videoCallHangup")}
          aria-label={t("users.videoCallHangup")}
          onClick={() => call.endCall()}
        >
          <PhoneOff aria-hidden />
        </Button>
        {direct.length > 0 ? (
          <Button
            size="icon"
            variant="secondary"
            aria-pressed={expanded}
            title={expandTitle}
            aria-label={expandTitle}
            onClick={toggleExpanded}
          >
            {expanded ? <Minimize2 aria-hidden /> : <Maximize2 aria-hidden />}
          </Button>
        ) : null}
      </div>
    </div>
  );
  if (frame.host) return createPortal(content, frame.host);
  return (
    <div className={expanded ? "fixed inset-0 z-50" : "fixed left-1/2 top-3 z-50 -translate-x-1/2"}>{content}</div>
  );
}

/** The ringing call's card, with the caller and the two answers. */
function IncomingCallCard() {
  const t = useTranslate();
  const call = useCallState();
  if (call.phase !== "ringing" || call.role !== "callee" || !call.peer || call.proximity) return null;
  return (
    <div
      role="dialog"
      aria-label={t("users.videoCallIncoming")}
      className="fixed left-1/2 top-1/2 z-50 flex w-72 -translate-x-1/2 -translate-y-1/2 flex-col items-center gap-3 rounded-xl border bg-popover p-6 shadow-2xl"
    >
      <p className="text-sm font-medium">{t("users.videoCallIncoming")}</p>
      <div className="size-20 overflow-hidden rounded-full">
        <UserAvatarImage avatar={call.peer.avatar} name={call.peer.name} />
      </div>
      <p className="text-base font-semibold">{call.peer.name}</p>
      <div className="flex gap-3">
        <Button variant="destructive" onClick={() => call.rejectCall()}>
          <PhoneOff aria-hidden /> {t("users.videoCallReject")}
        </Button>
        <Button onClick={() => call.acceptCall()}>
          <Phone aria-hidden /> {t("users.videoCallAccept")}
        </Button>
      </div>
    </div>
  );
}

/** One banner for each call being placed, with its own cancel. */
function CallBanners() {
  const t = useTranslate();
  const call = useCallState();
  const placing = call.calls.filter(
    (entry) => entry.phase === "calling" && entry.role === "caller" && entry.peer && !entry.proximity,
  );
  if (placing.length === 0) return null;
  return (
    <div className="fixed left-1/2 top-60 z-50 flex -translate-x-1/2 flex-col gap-2">
      {placing.map((entry) => (
        <div
          key={entry.callId}
          role="status"
          className="flex items-center gap-3 rounded-lg border bg-popover px-4 py-2 shadow-lg"
        >
          <span className="text-sm">
            {t("users.videoCallCalling")} · {entry.peer?.name}
          </span>
          <Button size="sm" variant="outline" onClick={() => call.endCall(entry.callId ?? undefined)}>
            {t("common.cancel")}
          </Button>
        </div>
      ))}
    </div>
  );
}

/**
 * The page's own choice of a screen or window, where the system has no picker,
 * in the window whose share button was pressed.
 */
function ScreenPickerDialog() {
  const t = useTranslate();
  const request = useSyncExternalStore(subscribeScreenRequest, currentScreenRequest);
  return (
    <Dialog open={request !== null} onOpenChange={(open) => !open && cancelScreenSelection()}>
      <DialogContent container={request?.ownerDocument.body}>
        <DialogTitle>{t("users.videoCallShareScreen")}</DialogTitle>
        <DialogDescription>{t("users.nativeScreenPickerDescription")}</DialogDescription>
        <div className="flex flex-col gap-2">
          {request?.sources.map((source, index) => (
            <Button
              key={source.id}
              variant="outline"
              className="justify-start"
              onClick={() => chooseScreenSource(source)}
            >
              <MonitorUp aria-hidden />
              {source.title || t("users.nativeScreenDisplay", { number: index + 1 })}
            </Button>
          ))}
        </div>
      </DialogContent>
    </Dialog>
  );
}

export function CallViews() {
  const call = useCallState();
  const busy = call.calls.some((entry) => isCallPhaseActive(entry.phase)) || call.connectionActivity === "switching";
  // A room's zone call or presentation reaches the views only while no direct or group call is on.
  const roomCall = call.proximity || call.presentationRole !== null;
  // The room's tiles move into the call cameras window while the main window is out of sight,
  // unless that window already holds the presentation or a zone's shared screen.
  const mainHidden = useMainWindowHidden(roomCall);
  const views = roomCallViews(call);
  const roomWindow = roomCall && (views.presentation || views.screenShare);
  return (
    <>
      {roomCall ? <RoomCallViews /> : busy ? <CallStrip /> : null}
      {roomCall && mainHidden && !roomWindow ? <CallStrip roomWindow /> : null}
      <CallBanners />
      <IncomingCallCard />
      <ScreenPickerDialog />
    </>
  );
}
