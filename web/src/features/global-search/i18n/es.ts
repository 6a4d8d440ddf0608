import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  search: {
    placeholder: "Busca proyectos, personas o tareas (#11)",
    results: "Resultados de la búsqueda",
    loading: "Buscando…",
    error: "La búsqueda ha fallado.",
    empty: "Sin resultados",
    personUnavailable: "Esta persona ya no está disponible.",
    peopleError: "No se ha podido comprobar a esta persona.",
    callTitle: "Alcanzar o llamar",
    reachAction: "Ir a su sala",
    inviteAction: "Invitar a mi mesa",
    callAction: "Llamar",
  },
  users: { videoCallOffline: "Esta persona no está en línea." },
  officeInvite: {
    sent: "Invitación enviada",
    alreadyPending: "Ya tienes una invitación activa para este compañero",
    roomUnavailable: "{{name}} no puede entrar en esta sala. Ve a la zona común para invitarle.",
    goToCommon: "Ir a la zona común",
    failed: "No se pudo gestionar la invitación",
  },
};
