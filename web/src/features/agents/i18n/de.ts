import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  errors: {
    agentPromptInactive: "Das Modell war zu lange inaktiv. Die Ausführung wurde automatisch beendet.",
    agentToolInactive: "Ein Tool hat zu lange nicht geantwortet. Die Ausführung wurde automatisch beendet.",
    agentRetryingAfterInactivity: "Neuer Versuch nach Inaktivität",
    agentRun: "Fehler bei der Ausführung des Agenten",
    agentNoResult: "Der Agent hat mit diesem Modell kein Ergebnis geliefert.",
  },
  workspace: {
    loginFailed: "Anmeldung fehlgeschlagen",
    tokensPrefix: "Verbrauchte Tokens",
    tokensLine: "Verbrauchte Tokens: {{parts}}",
    tokensTotal: "{{count}} gesamt",
    tokensInput: "↑ {{count}} Input",
    tokensOutput: "↓ {{count}} Output",
    tokensCacheRead: "R {{count}} Cache",
    tokensCacheWrite: "W {{count}} Cache-Write",
    tokensCost: "Kosten ~${{amount}}",
    tokensMissing: "Verbrauchte Tokens: vom Modell nicht gemeldet",
    agentFallbackName: "Agent",
  },
  kanban: {
    reasoning: "Überlegung",
  },
  env: {
    runtimeDesktopOnly: "Die lokale Umgebung wird in der Desktop-App Plinthwick Office eingerichtet.",
    nodeSource: {
      custom: "Eigener Pfad",
      bundled: "Node von Plinthwick",
      detected: "Node dieses Computers",
      missing: "Node.js nicht gefunden",
    },
  },
  agentAvatars: {
    spark: "Funke",
    buddy: "Kumpel",
    lamp: "Lampe",
    coral: "Koralle",
    puff: "Wolke",
    star: "Stern",
    owl: "Eule",
    fox: "Fuchs",
    cat: "Katze",
    bunny: "Hase",
    panda: "Panda",
    dragon: "Drache",
    wizard: "Zauberer",
    bot: "Roboter",
    rocket: "Rakete",
    code: "Code",
    visor: "Visier",
    droid: "Droide",
    nebula: "Nebel",
    alien: "Alien",
  },
  agentSettings: {
    agentNotFound: "Agent nicht gefunden",
  },
};
