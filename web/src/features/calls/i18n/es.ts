import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Cámara no disponible",
    videoCallMicMissing:
      "Micrófono no disponible. Conecta o activa un micrófono para unirte a la llamada; la cámara es opcional.",
    videoCallCaptureUnsupported:
      "El acceso al micrófono y a la cámara no es compatible con este navegador ni con esta versión de la app de escritorio.",
    videoCallCalling: "Llamando",
    videoCallIncoming: "Llamada entrante",
    videoCallConnecting: "Conectando",
    videoCallConnected: "En llamada",
    videoCallEnding: "Finalizando llamada",
    videoCallEnded: "Llamada finalizada",
    videoCallFailed: "La llamada ha fallado",
    videoCallBusy: "Ocupado",
    videoCallRejected: "Llamada rechazada",
    videoCallTimeout: "Sin respuesta",
    videoCallConnectionFailed: "No se pudo conectar la llamada",
    videoCallUnstable: "Conexión inestable",
    videoCallScreenDenied: "No se pudo compartir la pantalla",
    groupCallFull: "La llamada ya tiene 5 personas",
    groupCallUnavailable: "Las llamadas de grupo aún no están disponibles en esta aplicación.",
    videoCallDesktopOnly: "Solo puedes llamar a personas conectadas desde la aplicación de escritorio.",
    videoCallShareScreen: "Compartir pantalla",
    videoCallStopShare: "Dejar de compartir",
    nativeScreenPickerDescription: "Elige la pantalla o la ventana que quieres compartir.",
    nativeScreenDisplay: "Pantalla {{number}}",
    videoCallMicOff: "Desactivar micrófono",
    videoCallMicOn: "Activar micrófono",
    videoCallCameraOff: "Desactivar cámara",
    videoCallCameraOn: "Activar cámara",
    videoCallHangup: "Finalizar llamada",
    videoCallReject: "Rechazar",
    videoCallAccept: "Aceptar",
    videoCallMicMuted: "Micrófono silenciado",
    videoCallSelf: "Tu vídeo",
    videoCallRemote: "Vídeo de {{name}}",
    videoCallSwitching: "Actualizando conexión…",
    videoCallYou: "Tú",
    presentationQualityFailed: "No se pudo aplicar la calidad elegida. Se sigue compartiendo con la calidad anterior.",
    videoCallAudioOutputMissing:
      "No hay salida de audio disponible: no oirás a la otra persona hasta que conectes altavoces o auriculares.",
  },
};
