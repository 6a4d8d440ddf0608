// The office rooms' calls in the call panels: the zone call's floating
// controls with the participation box, the presentation window with its
// waiting stage, and the window of a screen shared in a zone.
import { Hand, Maximize2, Mic, MicOff, Minimize2, MonitorUp, MonitorX, PhoneOff, Video, VideoOff } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent, type PointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { CallWindowFailedAlert } from "./CallWindowFailedAlert";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import type { PresentationRole } from "../model/callCoordination";
import type { CallState } from "../model/callsController";
import { PRESENTATION_QUALITIES, presentationLabel, type PresentationQuality } from "../model/callQuality";
import { dragCallWindow, PRESENTATION, resizeCallWindow, type Size } from "../model/callWindow";
import type { NativeMediaStream } from "../model/nativeMedia";
import { NativeVideoPreview } from "./NativeVideoPreview";
import { useCallState, type CallsContextValue } from "./callsContext";
import { ToolbarToggle } from "./ToolbarToggle";
import { useCallWindow } from "./useCallWindow";

const MESSAGE_LIMIT = 2000;
const IMAGE_TYPES = "image/png,image/jpeg,image/webp";

/** Whether a press may drag: the primary button, not on a control. */
function onHeader(event: PointerEvent<HTMLElement>): boolean {
  return event.button === 0 && !(event.target as Element).closest("button, label, select, [role=listbox], textarea");
}

/** Which of the room call's views show, from the merged call state. */
export function roomCallViews(
  call: Pick<CallsContextValue, "presentationRole" | "presentationPresenterSeated" | "screenSharing" | "calls">,
) {
  const presenting = call.calls.some((entry) => entry.proximity && entry.peerPresenting);
  const role = call.presentationRole;
  // Without a role the room's own view holds the zone call's controls.
  return {
    presentation: role !== null && call.presentationPresenterSeated,
    screenShare: role === null && (call.screenSharing || presenting),
  };
}

/** What the zone toolbar lets the user do: microphone, camera and screen locks of a presentation. */
export function zoneCallLocks(
  role: PresentationRole,
  call: Pick<CallsContextValue, "presentationStage" | "presentationSpeakerId" | "selfId">,
) {
  const started = call.presentationStage.started;
  const holdsFloor = call.selfId !== null && call.presentationSpeakerId === call.selfId;
  return {
    micLocked: !started || (role === "viewer" && !holdsFloor),
    cameraLocked: !started || role === "viewer",
    screenShown: role === "presenter" && started,
  };
}

/** The name of a person of the zone: the member's full name, else the call's, else a spectator. */
function usePersonName(): (userId: string) => string {
  const t = useTranslate();
  const call = useCallState();
  return (userId) => {
    const member = call.accountMembers.find((entry) => entry.user_id === userId);
    const full = member?.profile.full_name?.trim();
    if (full) return full;
    const entry = call.calls.find((candidate) => candidate.peer?.id === userId);
    return entry?.peer?.name || t("users.presentationSpectator");
  };
}

function QualitySelect({
  value,
  disabled,
  onChange,
}: {
  value: PresentationQuality;
  disabled: boolean;
  onChange(preset: PresentationQuality): void;
}) {
  const t = useTranslate();
  return (
    <label className="flex items-center gap-1 text-xs">
      <span>{t("users.presentationQuality")}</span>
      <OptionSelect
        className="h-7 w-24"
        aria-label={t("users.presentationQuality")}
        value={value}
        disabled={disabled}
        onValueChange={(next) => onChange(next as PresentationQuality)}
        options={PRESENTATION_QUALITIES.map((preset) => ({ value: preset, label: presentationLabel(preset) }))}
      />
    </label>
  );
}

/** Raised hands and the floor, after the presentation started. */
function ParticipationBox() {
  const t = useTranslate();
  const call = useCallState();
  const nameOf = usePersonName();
  if (!call.presentationRole || !call.presentationStage.started) return null;
  const busy = call.presentationBusy;
  if (call.presentationRole === "viewer") {
    const self = call.presentationParticipants.find((entry) => entry.userId === call.selfId);
    const raised = self?.handRaised === true;
    const holdsFloor = call.selfId !== null && call.presentationSpeakerId === call.selfId;
    return (
      <div className="flex flex-col items-center gap-1" data-testid="presentation-participation">
        <Button
          size="sm"
          variant="secondary"
          aria-pressed={raised}
          disabled={busy || holdsFloor}
          onClick={() => call.setPresentationHand(!raised)}
        >
          <Hand aria-hidden /> {t(raised ? "users.presentationLowerHand" : "users.presentationRaiseHand")}
        </Button>
        {holdsFloor ? (
          <p role="status" className="text-xs text-white">
            {t("users.presentationCanSpeak")}
          </p>
        ) : null}
      </div>
    );
  }
  const hands = call.presentationParticipants.filter(
    (entry) => entry.handRaised && entry.userId !== call.presentationSpeakerId,
  );
  const speaker = call.presentationSpeakerId;
  return (
    <div className="flex flex-col items-center gap-1" data-testid="presentation-participation">
      {hands.map((entry) => (
        <Button
          key={entry.userId}
          size="sm"
          variant="secondary"
          disabled={busy}
          onClick={() => call.setPresentationSpeaker(entry.userId)}
        >
          <Hand aria-hidden /> {nameOf(entry.userId)} · {t("users.presentationGrantSpeech")}
        </Button>
      ))}
      {speaker ? (
        <Button size="sm" variant="outline" disabled={busy} onClick={() => call.setPresentationSpeaker(null)}>
          {t("users.presentationRevokeSpeech", { name: nameOf(speaker) })}
        </Button>
      ) : hands.length === 0 ? (
        <p className="text-xs text-white">{t("users.presentationNoHands")}</p>
      ) : null}
    </div>
  );
}

/** The zone call's floating bar: the toolbar and, below it, the participation box. */
function ZoneCallControls({ role }: { role: PresentationRole }) {
  const t = useTranslate();
  const call = useCallState();
  const locks = zoneCallLocks(role, call);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const drag = useRef<{ x: number; y: number; from: { x: number; y: number } } | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const move = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    const box = bar.current?.getBoundingClientRect();
    if (!start || !box) return;
    const half = box.width / 2;
    const x = Math.min(
      window.innerWidth / 2 - half,
      Math.max(half - window.innerWidth / 2, start.from.x + event.clientX - start.x),
    );
    const y = Math.min(window.innerHeight - box.height - 12, Math.max(-12, start.from.y + event.clientY - start.y));
    setOffset({ x, y });
  };
  return (
    <div
      ref={bar}
      role="region"
      aria-label={t("users.zoneCallControls")}
      className="fixed left-1/2 top-3 z-50 flex flex-col items-center gap-2 rounded-xl bg-neutral-950/90 p-2 shadow-xl"
      style={{ transform: `translate(calc(-50% + ${offset.x}px), ${offset.y}px)` }}
      data-testid="zone-call-controls"
      onPointerDown={(event) => {
        if (!onHeader(event)) return;
        drag.current = { x: event.clientX, y: event.clientY, from: offset };
        event.currentTarget.setPointerCapture?.(event.pointerId);
      }}
      onPointerMove={move}
      onPointerUp={() => (drag.current = null)}
    >
      {call.connectionActivity ? (
        <p role="status" aria-live="polite" className="text-center text-xs text-white">
          {t("users.videoCallConnecting")}
        </p>
      ) : null}
      <div role="group" aria-label={t("users.videoCallConnected")} className="flex justify-center gap-2">
        <ToolbarToggle
          on={call.micEnabled}
          disabled={locks.micLocked}
          titles={["users.videoCallMicOff", "users.videoCallMicOn"]}
          icons={[<Mic key="on" aria-hidden />, <MicOff key="off" aria-hidden />]}
          onToggle={() => call.setMicEnabled(!call.micEnabled)}
        />
        <ToolbarToggle
          on={call.cameraEnabled}
          disabled={locks.cameraLocked}
          titles={["users.videoCallCameraOff", "users.videoCallCameraOn"]}
          icons={[<Video key="on" aria-hidden />, <VideoOff key="off" aria-hidden />]}
          onToggle={() => call.setCameraEnabled(!call.cameraEnabled)}
        />
        {locks.screenShown ? (
          <ToolbarToggle
            on={call.screenSharing}
            titles={["users.videoCallStopShare", "users.videoCallShareScreen"]}
            icons={[<MonitorX key="on" aria-hidden />, <MonitorUp key="off" aria-hidden />]}
            onToggle={(owner) => call.setScreenSharing(!call.screenSharing, owner)}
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
      </div>
      <ParticipationBox />
    </div>
  );
}

/** The window's size when expanded: 90 % of the screen's available area. */
function expandedSize(win: Window): Size {
  return { width: Math.round(win.screen.availWidth * 0.9), height: Math.round(win.screen.availHeight * 0.9) };
}

/**
 * The frame of the presentation and zone screen-share windows: a labelled
 * region filling the call cameras window, its header (title, controls,
 * expand) dragging the window, the stream below it.
 */
function FloatingPanel({ title, controls, children }: { title: string; controls: ReactNode; children: ReactNode }) {
  const t = useTranslate();
  const [expanded, setExpanded] = useState(false);
  const restoreTo = useRef<Size | null>(null);
  const toggle = (win: Window) => {
    if (!expanded) {
      restoreTo.current = { width: win.innerWidth, height: win.innerHeight };
      resizeCallWindow(expandedSize(win), true);
    } else {
      resizeCallWindow(restoreTo.current ?? PRESENTATION, true);
    }
    setExpanded(!expanded);
  };
  const expandTitle = t(expanded ? "users.presentationRestore" : "users.presentationExpand");
  return (
    <section
      aria-label={title}
      className="flex h-full w-full flex-col rounded-xl bg-neutral-950/95 text-white shadow-xl"
    >
      <header
        className="flex items-center gap-2 px-3 py-2"
        onPointerDown={(event) => onHeader(event) && dragCallWindow()}
      >
        <h2 className="min-w-0 flex-1 truncate text-sm font-medium">{title}</h2>
        {controls}
        <Button
          size="icon"
          variant="secondary"
          className="size-7"
          aria-pressed={expanded}
          title={expandTitle}
          aria-label={expandTitle}
          onClick={(event) => toggle(event.currentTarget.ownerDocument.defaultView ?? window)}
        >
          {expanded ? <Minimize2 aria-hidden /> : <Maximize2 aria-hidden />}
        </Button>
      </header>
      <div className="relative min-h-0 flex-1">{children}</div>
    </section>
  );
}

function StreamView({ stream, label }: { stream: NativeMediaStream | null; label: string }) {
  const track = stream?.getVideoTracks().find((candidate) => candidate.readyState === "live") ?? null;
  if (!track) return null;
  return <NativeVideoPreview track={track} label={label} className="h-full w-full object-contain" />;
}

/** Before the start: the image and message, and for the presenter the editor of both. */
export function WaitingStage() {
  const t = useTranslate();
  const call = useCallState();
  const stage = call.presentationStage;
  const [message, setMessage] = useState(stage.message);
  useEffect(() => setMessage(stage.message), [stage.message]);
  const chooser = useRef<HTMLInputElement>(null);
  const busy = call.presentationStageBusy;
  const presenter = call.presentationRole === "presenter";
  const upload = (file: File | undefined) => {
    if (!file || busy) return;
    void call.savePresentationWaiting(message, file, false);
  };
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 overflow-auto p-4 text-center"
      data-testid="presentation-waiting"
      onDragOver={(event: DragEvent) => presenter && event.preventDefault()}
      onDrop={(event: DragEvent) => {
        if (!presenter) return;
        event.preventDefault();
        upload(event.dataTransfer.files[0]);
      }}
    >
      {call.presentationImageUrl ? (
        <img
          src={call.presentationImageUrl}
          alt={t("users.presentationWaitingImage")}
          className="max-h-48 max-w-full object-contain"
        />
      ) : null}
      <p className="whitespace-pre-wrap text-sm">{stage.message || t("users.presentationWaiting")}</p>
      {presenter ? (
        <div className="flex w-full max-w-md flex-col gap-2">
          <label className="flex flex-col gap-1 text-left text-xs">
            {t("users.presentationWaitingMessage")}
            <textarea
              rows={3}
              maxLength={MESSAGE_LIMIT}
              value={message}
              disabled={busy}
              className="rounded border bg-neutral-900 p-1 text-sm"
              onChange={(event) => setMessage(event.target.value)}
            />
          </label>
          <div className="flex flex-wrap justify-center gap-2">
            <Button
              size="sm"
              variant="secondary"
              disabled={busy}
              onClick={() => void call.savePresentationWaiting(message, null, false)}
            >
              {t("users.presentationSaveWaiting")}
            </Button>
            <Button size="sm" variant="secondary" disabled={busy} onClick={() => chooser.current?.click()}>
              {t("users.presentationUploadImage")}
            </Button>
            <input
              ref={chooser}
              type="file"
              accept={IMAGE_TYPES}
              className="hidden"
              data-testid="presentation-image-input"
              onChange={(event) => {
                upload(event.target.files?.[0]);
                event.target.value = "";
              }}
            />
            {stage.imagePath ? (
              <Button
                size="sm"
                variant="outline"
                disabled={busy}
                onClick={() => void call.savePresentationWaiting(message, null, true)}
              >
                {t("users.presentationRemoveImage")}
              </Button>
            ) : null}
            <Button
              size="sm"
              disabled={busy}
              onClick={(event) => call.startPresentation(event.currentTarget.ownerDocument)}
            >
              {t("users.presentationStart")}
            </Button>
          </div>
          <p className="text-xs opacity-70">{t("users.presentationImageHint")}</p>
        </div>
      ) : null}
    </div>
  );
}

/** The first other participant presenting a screen of the zone call. */
function presenterOf(calls: readonly CallState[]): CallState | null {
  return calls.find((entry) => entry.proximity && entry.peerPresenting && entry.remoteScreenStream) ?? null;
}

function PresentationWindow() {
  const t = useTranslate();
  const call = useCallState();
  const presenter = call.presentationRole === "presenter";
  const started = call.presentationStage.started;
  const remote = presenterOf(call.calls);
  const title = `${t("users.officePresentation")}${remote?.peer ? ` · ${remote.peer.name}` : ""}`;
  const stream = presenter ? call.screenStream : (remote?.remoteScreenStream ?? null);
  const controls = presenter ? (
    <>
      <QualitySelect
        value={call.presentationQuality}
        disabled={call.presentationStageBusy || call.presentationQualityChanging}
        onChange={call.setPresentationQuality}
      />
      {started ? (
        <Button
          size="sm"
          variant="destructive"
          disabled={call.presentationStageBusy}
          onClick={() => call.stopPresentation()}
        >
          {t("users.presentationStop")}
        </Button>
      ) : null}
    </>
  ) : null;
  return (
    <FloatingPanel title={title} controls={controls}>
      {started ? <StreamView stream={stream} label={title} /> : <WaitingStage />}
    </FloatingPanel>
  );
}

function ZoneScreenShareWindow() {
  const t = useTranslate();
  const call = useCallState();
  const own = call.screenSharing;
  const remote = own ? null : presenterOf(call.calls);
  const title = `${t("users.videoCallShareScreen")} · ${own ? t("workspace.you") : (remote?.peer?.name ?? "")}`;
  const controls = own ? (
    <>
      <QualitySelect
        value={call.presentationQuality}
        disabled={call.presentationQualityChanging}
        onChange={call.setPresentationQuality}
      />
      <Button
        size="sm"
        variant="destructive"
        onClick={(event) => call.setScreenSharing(false, event.currentTarget.ownerDocument)}
      >
        {t("users.videoCallStopShare")}
      </Button>
    </>
  ) : null;
  return (
    <FloatingPanel title={title} controls={controls}>
      <StreamView stream={own ? call.screenStream : (remote?.remoteScreenStream ?? null)} label={title} />
    </FloatingPanel>
  );
}

/** The presentation or zone screen-share window, hosted in the call cameras window. */
function RoomCallWindow({ presentation }: { presentation: boolean }) {
  const call = useCallState();
  const frame = useCallWindow(true, PRESENTATION);
  if (frame.failed) {
    return <CallWindowFailedAlert edge="bottom" onRetry={() => frame.retry()} onHangUp={() => call.endCall()} />;
  }
  if (!frame.host) return null;
  const view = presentation ? <PresentationWindow /> : <ZoneScreenShareWindow />;
  return createPortal(view, frame.host);
}

/** The room call's views, shown while no direct or group call is on. */
export function RoomCallViews() {
  const call = useCallState();
  const views = roomCallViews(call);
  return (
    <>
      {call.presentationRole ? <ZoneCallControls role={call.presentationRole} /> : null}
      {views.presentation || views.screenShare ? <RoomCallWindow presentation={views.presentation} /> : null}
    </>
  );
}
