import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  search: {
    placeholder: "Projekte, Personen oder Aufgaben suchen (#11)",
    results: "Suchergebnisse",
    loading: "Suche läuft…",
    error: "Suche fehlgeschlagen.",
    empty: "Keine Ergebnisse",
    personUnavailable: "Diese Person ist nicht mehr verfügbar.",
    peopleError: "Die Person konnte nicht geprüft werden.",
    callTitle: "Erreichen oder anrufen",
    reachAction: "Zu ihrem Raum gehen",
    inviteAction: "An meinen Tisch einladen",
    callAction: "Anrufen",
  },
  users: { videoCallOffline: "Diese Person ist nicht online." },
  officeInvite: {
    sent: "Einladung gesendet",
    alreadyPending: "Du hast schon eine offene Einladung für diese Person",
    roomUnavailable: "{{name}} kann diesen Raum nicht betreten. Geh in den Gemeinschaftsbereich, um einzuladen.",
    goToCommon: "In den Gemeinschaftsbereich gehen",
    failed: "Die Einladung konnte nicht verarbeitet werden",
  },
};
