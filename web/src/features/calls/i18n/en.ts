import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Camera not available",
    videoCallMicMissing:
      "Microphone not available. Connect or enable a microphone to join the call; the camera is optional.",
    videoCallCaptureUnsupported:
      "Microphone and camera access is not supported in this browser or in this version of the desktop app.",
    videoCallCalling: "Calling",
    videoCallIncoming: "Incoming call",
    videoCallConnecting: "Connecting",
    videoCallConnected: "In call",
    videoCallEnding: "Ending call",
    videoCallEnded: "Call ended",
    videoCallFailed: "Call failed",
    videoCallBusy: "Busy",
    videoCallRejected: "Call declined",
    videoCallTimeout: "No answer",
    videoCallConnectionFailed: "The call could not be connected",
    videoCallUnstable: "Unstable connection",
    videoCallScreenDenied: "The screen could not be shared",
    groupCallFull: "The call already has 5 people",
    groupCallUnavailable: "Group calls are not available in this app yet.",
    videoCallDesktopOnly: "You can only call people signed in from the desktop app.",
    videoCallShareScreen: "Share screen",
    videoCallStopShare: "Stop sharing",
    nativeScreenPickerDescription: "Choose the screen or window to share.",
    nativeScreenDisplay: "Screen {{number}}",
    videoCallMicOff: "Turn microphone off",
    videoCallMicOn: "Turn microphone on",
    videoCallCameraOff: "Turn camera off",
    videoCallCameraOn: "Turn camera on",
    videoCallHangup: "End call",
    videoCallReject: "Decline",
    videoCallAccept: "Accept",
    videoCallMicMuted: "Microphone muted",
    videoCallSelf: "Your video",
    videoCallRemote: "{{name}}’s video",
    videoCallSwitching: "Updating connection…",
    videoCallYou: "You",
    presentationQualityFailed: "The chosen quality could not be applied. Sharing goes on at the previous quality.",
    videoCallAudioOutputMissing:
      "No audio output available: you will not hear the other person until you connect speakers or headphones.",
  },
};
