import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAccountMembers } from "@/features/team-admin";
import { toast } from "@/features/toasts";
import { backendClient } from "@/platform/backend/client";
import { invokeWithSession } from "@/platform/backend/functions";
import { leaveGroupCallOnExit } from "@/platform/backend/rawRest";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { foregroundGate } from "@/ui/lazy/foreground";
import { captureNativeScreenStream, captureNativeStream } from "../model/callMedia";
import { backendCalls, endCallOnExit } from "../model/callsBackend";
import { CallsController, IDLE_CALL, isCallPhaseActive, type CallState } from "../model/callsController";
import { cameraQualitySetting } from "../model/callQuality";
import { createDirectCallSession } from "../model/directSession";
import { backendGroupCalls } from "../model/groupBackend";
import { createIceServerSource, sfuIceServers } from "../model/iceServers";
import { callSfuApi } from "../model/sfuApi";
import { SfuSession } from "../model/sfuSession";
import { closeCallWindow, preopenCallWindow } from "../model/callWindow";
import { cancelScreenSelection } from "../model/screenPicker";
import { createRingTone } from "../model/ringTone";
import { createSetUpHold } from "../model/setUpHold";
import { backendSignallingTransport, CallSignalling } from "../model/signalling";
import { CallCoordination, PRESENTATION_DEFAULTS } from "../model/callCoordination";
import { CallViews } from "./CallViews";
import { BROWSER_VALUE, CallsContext, CoordinationContext, type CallsContextValue } from "./callsContext";

/** A window opened ahead for a call that did not come about is closed again. */
function closeUnusedWindow(controller: CallsController): void {
  if (controller.getCalls().length === 0) closeCallWindow();
}

/** Only the main window of the desktop application owns calls. */
function ownsCalls(): boolean {
  return isDesktopApp() && shellGlobal()?.label === "main";
}

/**
 * Gives the signed-in user's calls to the workspace: the controller lives
 * from sign-in until sign-out, an account change or the page's end.
 */
export function CallsProvider({
  userId,
  accountId,
  callCapable,
  children,
}: {
  userId: string | null;
  accountId: string | null;
  /** The people of the account present in the desktop application. */
  callCapable: ReadonlySet<string>;
  children: ReactNode;
}) {
  const t = useTranslate();
  const translate = useRef(t);
  translate.current = t;
  const capable = useRef(callCapable);
  capable.current = callCapable;
  const [controller, setController] = useState<CallsController | null>(null);
  const [state, setState] = useState<{ primary: CallState; calls: CallState[] }>({ primary: IDLE_CALL, calls: [] });
  const ring = useMemo(() => createRingTone(), []);
  const { members } = useAccountMembers();
  const coordination = useMemo(() => new CallCoordination(), []);
  // Advanced by a rejection or a hang-up of everything, so that switches still waiting give up.
  const actionGeneration = useRef(0);
  const pendingTransitions = useRef(0);
  // Calls and answers pressed and not yet through the controller.
  const pressed = useRef(0);
  // The window's background work waits while a call is being set up.
  const holdForSetUp = useMemo(() => createSetUpHold(foregroundGate), []);

  useEffect(() => {
    if (!userId || !ownsCalls()) return;
    const ice = createIceServerSource(() => invokeWithSession("call-ice-servers", {}));
    const next = new CallsController({
      userId,
      signalling: new CallSignalling(userId, backendSignallingTransport(backendClient, userId)),
      backend: backendCalls(backendClient, accountId),
      createSession: () => createDirectCallSession(ice.current()),
      capture: captureNativeStream,
      notice: (key) => void toast.error(translate.current(key)),
      cameraQuality: () => {
        const stored = readPersistedSetting(cameraQualitySetting, userId);
        return stored === "auto" ? null : stored;
      },
      endOnExit: endCallOnExit,
      pageEvents: window,
      groups: {
        backend: backendGroupCalls(backendClient, userId, accountId),
        createSfuSession: (roomId) => new SfuSession(roomId, userId, callSfuApi(roomId), sfuIceServers()),
        leaveOnExit: (roomId) => void leaveGroupCallOnExit(roomId),
      },
    });
    const unsubscribe = next.subscribe((primary) => {
      const calls = next.getCalls();
      holdForSetUp.update(calls, pressed.current > 0);
      // Told at once, so that a room join waiting for its turn sees the call it must not end.
      coordination.setDirectActive(
        primary.connectionActivity !== null || calls.some((call) => isCallPhaseActive(call.phase)),
      );
      setState({ primary, calls });
    });
    // The main window's close only hides it: its calls end then, as they do when the page goes.
    const onWindowClosed = () => void next.end();
    window.addEventListener("plinthwick-main-window-closed", onWindowClosed);
    setController(next);
    return () => {
      holdForSetUp.stop();
      window.removeEventListener("plinthwick-main-window-closed", onWindowClosed);
      ice.stop();
      unsubscribe();
      coordination.setDirectActive(false);
      cancelScreenSelection();
      void next.dispose();
      setController(null);
      setState({ primary: IDLE_CALL, calls: [] });
    };
  }, [userId, accountId, coordination, holdForSetUp]);

  // A ring may sound only after the page was touched once.
  useEffect(() => {
    if (!controller) return;
    const unlock = () => {
      void ring.unlock().then((done) => {
        if (!done) return;
        window.removeEventListener("pointerdown", unlock);
        window.removeEventListener("keydown", unlock);
      });
    };
    window.addEventListener("pointerdown", unlock);
    window.addEventListener("keydown", unlock);
    return () => {
      window.removeEventListener("pointerdown", unlock);
      window.removeEventListener("keydown", unlock);
    };
  }, [controller, ring]);

  const value = useMemo<CallsContextValue>(() => {
    if (!controller) return BROWSER_VALUE;
    /**
     * A switch to a direct or group call: the call cameras window opens within
     * the user's gesture, the room's zone call ends first, then the action runs.
     */
    const switchTo = (action: () => Promise<void>): Promise<void> => {
      const generation = actionGeneration.current;
      preopenCallWindow();
      pendingTransitions.current += 1;
      return coordination
        .transition(async () => {
          if (generation !== actionGeneration.current) return;
          await coordination.endRoom();
          if (generation !== actionGeneration.current) return;
          await action();
        })
        .finally(() => {
          pendingTransitions.current -= 1;
          if (pendingTransitions.current === 0) closeUnusedWindow(controller);
        });
    };
    /**
     * A call placed or answered: the window's background work waits from the press on, as the call's
     * phase comes only once the backend has it, until the call is through.
     */
    const setUpFromPress = (action: () => Promise<void>): Promise<void> => {
      pressed.current += 1;
      holdForSetUp.update(controller.getCalls(), true);
      return switchTo(action).finally(() => {
        pressed.current -= 1;
        holdForSetUp.update(controller.getCalls(), pressed.current > 0);
      });
    };
    return {
      ...state.primary,
      ...PRESENTATION_DEFAULTS,
      calls: state.calls,
      available: true,
      selfId: userId,
      callCapable: capable.current,
      accountMembers: members,
      startCall: (person, online, options) => {
        if (!online) return void controller.start(person, online, options);
        if (!capable.current.has(person.id)) {
          toast.error(translate.current("users.videoCallDesktopOnly"));
          return;
        }
        void setUpFromPress(() => controller.start(person, online, options));
      },
      addPeople: (userIds) => {
        if (userIds.length === 0) return;
        if (userIds.some((id) => !capable.current.has(id))) {
          toast.error(translate.current("users.videoCallDesktopOnly"));
          return;
        }
        void switchTo(async () => controller.addPeople(userIds));
      },
      acceptCall: () => {
        void setUpFromPress(() => controller.accept());
      },
      rejectCall: () => {
        actionGeneration.current += 1;
        void controller.reject();
      },
      endCall: (callId) => {
        if (callId === undefined) actionGeneration.current += 1;
        void controller.end(callId);
      },
      setMicEnabled: (enabled) => void controller.setMic(enabled),
      setCameraEnabled: (enabled) => void controller.setCamera(enabled),
      setScreenSharing: (enabled, ownerDocument = document) =>
        void controller.setScreenShare(enabled, (constraints, signal) =>
          captureNativeScreenStream({ video: constraints }, ownerDocument, signal),
        ),
      setVideoQuality: (quality) => void controller.setVideoQuality(quality),
      setPresentationQuality: (preset) => void controller.setPresentationQuality(preset),
    };
  }, [controller, state, userId, callCapable, members, coordination, holdForSetUp]);

  // The office rooms may end a direct or group call before their own starts.
  useEffect(() => {
    if (!controller) return;
    return coordination.registerEndDirect(() => controller.end());
  }, [coordination, controller]);

  // An idle controller needs no call window: one opened ahead and never used is closed.
  const idle = state.calls.length === 0;
  useEffect(() => {
    if (idle && pendingTransitions.current === 0) closeCallWindow();
  }, [idle]);

  const ringing = value.phase === "ringing" && value.role === "callee" && value.peer !== null;
  useEffect(() => {
    if (!ringing) return;
    void ring.start();
    return () => ring.stop();
  }, [ringing, ring]);

  return (
    <CoordinationContext.Provider value={coordination}>
      <CallsContext.Provider value={value}>
        {children}
        {value.available ? <CallViews /> : null}
      </CallsContext.Provider>
    </CoordinationContext.Provider>
  );
}
